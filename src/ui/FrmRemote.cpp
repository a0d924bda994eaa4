// The "Fernsteuerung" window.
#include "ui/FrmRemote.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <QImage>
#include <QPixmap>

#include <iostream>

#ifdef HALVYN_HAVE_QRENCODE
#include <qrencode.h>
#endif

#include "app/USystem.h"
#include "platform/Dialogs.h"
#include "remote/OffThread.h"
#include "ui/FrmMain.h"
#include "ui/LibraryList.h"

namespace halvyn {

namespace {
// The text as a QR code of 4-pixel modules with the quiet zone of four
// modules; a null image when it cannot be made.
QImage QrCode(const QString& text) {
#ifdef HALVYN_HAVE_QRENCODE
  // Version 0 lets libqrencode pick the smallest symbol that fits the UTF-8 bytes, at
  // error-correction level M in 8-bit mode, case-sensitive.
  QRcode* code = QRcode_encodeString(text.toUtf8().constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  // Encoding fails, for instance, when the text is too long for any version; the null image then
  // hides the QR label in ShowSettings.
  if (!code)
    return {};
  // width counts modules per side: a 21-module symbol gives (21 + 2·4)·4 = 116 pixels per side.
  const int modules = code->width, border = 4, scale = 4;
  QImage image((modules + 2 * border) * scale, (modules + 2 * border) * scale, QImage::Format_RGB32);
  // The white fill is both the quiet zone and every light module, so only dark modules are painted
  // below.
  image.fill(Qt::white);
  // data is row-major and bit 0 marks a dark module, painted as a scale×scale block shifted by the
  // border.
  for (int y = 0; y < modules; ++y)
    for (int x = 0; x < modules; ++x)
      if (code->data[y * modules + x] & 1)
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx)
            image.setPixel((x + border) * scale + dx, (y + border) * scale + dy, qRgb(0, 0, 0));
  // The QImage holds its own pixels, so the code can be freed before returning.
  QRcode_free(code);
  return image;
#else
  (void)text;
  // Without libqrencode the image is always null, so the QR label stays hidden.
  return {};
#endif
}
} // namespace

// Server takes Host and Auth, which are declared before it and so are already constructed;
// reordering the members would hand it unbuilt objects.
TRemoteForm::TRemoteForm(TMainForm* mainForm, QWidget* parent) : QDialog(parent), Server(Host, Auth) {
  setObjectName("RemoteForm");
  setWindowTitle("Fernsteuerung");
  setAccessibleName("Fernsteuerung");

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel("Mit der Fernsteuerung lässt sich die Liveanzeige von einem Telefon oder Tablet im "
                           "lokalen Netz weiterschalten. Die Bühnenansicht und das Overlay für den Livestream "
                           "können ein eigenes Passwort bekommen, das nur zum Lesen berechtigt.",
                           this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout();
  layout->addLayout(form);
  cbRemoteEnabled = new QCheckBox("Fernsteuerung einschalten", this);
  cbRemoteEnabled->setObjectName("cbRemoteEnabled");
  cbRemoteEnabled->setAccessibleName("Fernsteuerung einschalten");
  form->addRow(cbRemoteEnabled);
  edRemotePort = new QSpinBox(this);
  edRemotePort->setObjectName("edRemotePort");
  edRemotePort->setAccessibleName("Port");
  edRemotePort->setRange(1024, 65535);
  form->addRow("Port", edRemotePort);
  edRemotePassword = new QLineEdit(this);
  edRemotePassword->setObjectName("edRemotePassword");
  edRemotePassword->setAccessibleName("Passwort");
  edRemotePassword->setEchoMode(QLineEdit::Password);
  form->addRow("Passwort", edRemotePassword);
  edRemoteReadOnlyPassword = new QLineEdit(this);
  edRemoteReadOnlyPassword->setObjectName("edRemoteReadOnlyPassword");
  edRemoteReadOnlyPassword->setAccessibleName("Passwort für Bühne und Overlay");
  edRemoteReadOnlyPassword->setEchoMode(QLineEdit::Password);
  edRemoteReadOnlyPassword->setToolTip("Ein eigenes Passwort für die Bühnenansicht und das Overlay:\n"
                                       "es zeigt alles, schaltet aber nichts.");
  form->addRow("Passwort nur zum Lesen", edRemoteReadOnlyPassword);
  lbRemoteAddress = new QLabel(this);
  lbRemoteAddress->setObjectName("lbRemoteAddress");
  lbRemoteAddress->setAccessibleName("Adresse");
  lbRemoteAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow("Adresse", lbRemoteAddress);
  imgRemoteQr = new QLabel(this);
  imgRemoteQr->setObjectName("imgRemoteQr");
  imgRemoteQr->setAccessibleName("QR-Code der Fernbedienung");
  form->addRow(imgRemoteQr);
  // The dialog's minimum size follows the layout, which changes as address lines come and go.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  setMinimumWidth(560);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("bbRemote");
  buttons->button(QDialogButtonBox::Cancel)->setText("Abbrechen");
  layout->addWidget(buttons);
  // OK goes to Accept, which closes the dialog only after the settings were applied; Cancel closes
  // it and drops the edits.
  connect(buttons, &QDialogButtonBox::accepted, this, &TRemoteForm::Accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  Server.OnLog = [this](const std::string& line) { Log(line); };
  // Without a main form the host's callbacks stay unset.
  if (mainForm) {
    // The same refreshes the window makes after its own commands.
    Host.OnLiveListChanged = [mainForm] { mainForm->RefreshViewList(mainForm->LiveviewList); };
    // A step only repaints the list so its marker moves, while a changed live list rebuilds it.
    Host.OnLiveStepped = [mainForm] { mainForm->LiveviewList->viewport()->update(); };
  }
}

// Server is stopped here, in the destructor body, before any member is destroyed.
TRemoteForm::~TRemoteForm() { Server.Stop(); }

void TRemoteForm::Log(const std::string& line) {
  // System can be null here; the line then goes to the error output.
  if (System)
    System->Log(line);
  else
    std::cerr << line << '\n';
}

bool TRemoteForm::StartFromArguments(const QStringList& arguments) {
  TRemoteSettings settings;
  std::string error;
  // A false answer with an empty error means the command line named no remote options, so the
  // stored settings are used.
  if (!RemoteSettingsFromArguments(arguments, settings, error)) {
    if (!error.empty()) {
      // Also on the error output: a computer started with these options is often unattended.
      std::cerr << "Fernsteuerung: " << error << '\n';
      Log("Fernsteuerung: " + error);
      return false;
    }
    settings = TRemoteSettings::Load();
  }
  // A failed start is only logged: the command line itself was valid, so the answer stays true.
  if (!Apply(settings, error))
    Log("Fernsteuerung: " + error);
  return true;
}

bool TRemoteForm::Apply(const TRemoteSettings& settings, std::string& error) {
  // Kept even when starting fails, so the window shows what was asked for.
  FSettings = settings;
  // Stopped every time, so a new port or switching off takes effect; a running server is
  // restarted.
  Server.Stop();
  if (!settings.Enabled)
    return true;
  // Enabled without a password: the server stays stopped.
  if (settings.PasswordHash.empty()) {
    error = "Ohne Passwort bleibt die Fernsteuerung aus";
    return false;
  }
  // The hashes are set before listening starts, so the first request is checked against them.
  Auth.SetPasswords(settings.PasswordHash, settings.ReadOnlyPasswordHash);
  if (!Server.Start(static_cast<quint16>(settings.Port), error))
    return false;
  // Each address the server gives is logged.
  for (const std::string& address : Server.Addresses())
    Log("Fernsteuerung: " + address);
  return true;
}

void TRemoteForm::showEvent(QShowEvent* event) {
  // Filled from the applied settings on every show, so edits dropped by Cancel do not reappear.
  ShowSettings();
  QDialog::showEvent(event);
}

void TRemoteForm::ShowSettings() {
  cbRemoteEnabled->setChecked(FSettings.Enabled);
  edRemotePort->setValue(FSettings.Port);
  // Stored passwords exist only as hashes and are never shown; the placeholder tells whether one
  // is set.
  edRemotePassword->clear();
  edRemoteReadOnlyPassword->clear();
  edRemotePassword->setPlaceholderText(FSettings.PasswordHash.empty() ? "noch keines" : "unverändert");
  edRemoteReadOnlyPassword->setPlaceholderText(FSettings.ReadOnlyPasswordHash.empty() ? "keines"
                                                                                        : "unverändert");
  QStringList lines;
  for (const std::string& address : Server.Addresses()) {
    const QString base = QString::fromStdString(address);
    // Each address gives three lines: the address itself, then with "buehne" and with "overlay"
    // appended.
    lines << "Fernbedienung: " + base << "Bühne: " + base + "buehne" << "Overlay: " + base + "overlay";
  }
  // While the server is stopped the label reads "ausgeschaltet" instead.
  lbRemoteAddress->setText(Server.Running() ? lines.join("\n") : "ausgeschaltet");
  const std::vector<std::string> addresses = Server.Addresses();
  // Only the first address, the remote-control page, becomes a QR code.
  const QImage code = addresses.empty() ? QImage() : QrCode(QString::fromStdString(addresses.front()));
  imgRemoteQr->setPixmap(QPixmap::fromImage(code));
  imgRemoteQr->setVisible(!code.isNull());
  // The window grows with the address lines.
  layout()->activate();
  // expandedTo never shrinks the window; it only grows where the size hint is larger.
  resize(sizeHint().expandedTo(size()));
}

void TRemoteForm::Accept() {
  // Starting from the applied settings keeps each stored hash whose field is left empty.
  TRemoteSettings settings = FSettings;
  settings.Enabled = cbRemoteEnabled->isChecked();
  settings.Port = edRemotePort->value();
  // Only the stored forms are kept; the fields are emptied at once.
  auto hash = [](const QString& password) {
    const std::string text = password.toStdString();
    // text is captured by reference; WaitOffThread returns the finished hash, so text is still
    // alive.
    return WaitOffThread<std::string>([&] { return HashRemotePassword(text); });
  };
  // An empty field keeps the stored hash; it never removes one.
  if (!edRemotePassword->text().isEmpty())
    settings.PasswordHash = hash(edRemotePassword->text());
  if (!edRemoteReadOnlyPassword->text().isEmpty())
    settings.ReadOnlyPasswordHash = hash(edRemoteReadOnlyPassword->text());
  edRemotePassword->clear();
  edRemoteReadOnlyPassword->clear();
  // Checked before Apply and Save, so nothing is stored and the dialog stays open; the typed
  // passwords are already gone.
  if (settings.Enabled && settings.PasswordHash.empty()) {
    ShowMessage("Bitte ein Passwort für die Fernsteuerung festlegen.");
    return;
  }
  std::string error;
  const bool started = Apply(settings, error);
  // Saved even when starting failed, so the choice persists and the reopened window shows it.
  settings.Save();
  if (!started) {
    ShowMessage("Die Fernsteuerung konnte nicht starten: " + error);
    // Refreshes the fields, now showing "unverändert" for the new hashes and the server as
    // stopped.
    ShowSettings();
    return;
  }
  accept();
}

} // namespace halvyn

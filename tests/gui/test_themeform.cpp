// The design editor and the media picker against a real library file in a
// temporary working folder: a new design and the default design's values,
// field edges and layouts stored and shown again, the preview's size, file
// imports (and the names, overwrites and files they refuse), gradients drawn
// on the preview, the questions about pending media, font styles, and a
// medium dragged from the picker onto the preview.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <deque>
#include <memory>

#include "app/UCommands.h"
#include "app/USystem.h"
#include "ui/KeyFilter.h"
#include "content/UFont.h"
#include "content/UMedia.h"
#include "content/USong.h"
#include "content/UTheme.h"
#include "platform/Dialogs.h"
#include "render/URenderer.h"
#include "ui/FrmEditTheme.h"
#include "ui/FrmSelectMedia.h"
#include "ui/GLArea.h"
#include "ui/LibraryList.h"

using namespace halvyn;

namespace {

// Records messages and questions; answers questions from a script (No when it runs dry).
class TScriptedMessages : public TMessageHandler {
public:
  // Each message text is kept, so a test can check how many messages the form showed and how each
  // one begins.
  void ShowMessage(const std::string& text) override { Messages << QString::fromStdString(text); }
  // Caption and question are logged before the script is read, so a question that the empty script
  // answers with No still counts. Answers are used front first, in the order the questions arrive.
  bool Confirm(const std::string& caption, const std::string& text) override {
    Captions << QString::fromStdString(caption);
    Questions << QString::fromStdString(text);
    // When the script runs dry the answer is No. In these tests that keeps pending media and
    // leaves existing files alone.
    if (Answers.empty())
      return false;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  // These lists only grow during a test. init replaces the whole handler, and tests that ask twice
  // clear Questions themselves. Captions is never cleared there, so
  // pendingMediaAreSettledOneQuestionAtATime expects three captions after three questions.
  QStringList Messages, Questions, Captions;
  // A deque lets scripted answers be taken from the front in the order they were written.
  std::deque<bool> Answers;
};

// The exact question texts let a test check which pending medium it was asked about, and in which
// order.
const QString AskGradient = "Soll die Erstellung des Gradienten abgebrochen werden?";
const QString AskImport = "Soll der Importiervorgang abgebrochen werden?";

// An unreadable or missing file gives an empty array, so comparing two missing files counts as
// equal.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A stored design as a fresh instance read from the file, not the cache.
struct TStoredDesign {
  // Db is declared before Design, so it is built first, as the initialiser that loads Design
  // needs. The separate TDatabase on DB.db reads what was written to the file, not the program's
  // System->Database.
  explicit TStoredDesign(int64_t guid) : Db("DB.db"), Design(TTheme::Load(Db, guid)) {}
  TDatabase Db;
  // Tests check this for null before they use it.
  TRef<TTheme> Design;
};

} // namespace

// init gives every test a fresh temporary working folder, a new TSystem on DB.db there, a picker
// and an editor; cleanup tears them down again.
class ThemeFormTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> Dir;
  // The earlier working folder, restored in cleanup before the temporary folder is deleted.
  QString Previous;
  std::unique_ptr<TThemeForm> Form;
  std::unique_ptr<TSelectMediaForm> Picker;
  // Its address is installed with SetMessageHandler, so it must outlive the System. cleanup
  // uninstalls it only after the System is gone.
  TScriptedMessages Messages;
  // Returned by the ChooseMediaFile hook in place of a file dialog. Import sets it just before it
  // clicks.
  QString ChosenFile;
  // Counted by the OnThemeSaved and OnMediaSaved hooks and reset to zero in init.
  int ThemesSaved = 0, MediaSaved = 0;

  // Finds a control of the form by its object name. A missing name is logged before the null
  // pointer is used, so a renamed control shows up in the test output.
  template <class W> W* Child(const char* name) const {
    W* found = Form->findChild<W*>(name);
    if (!found)
      qWarning("no control %s", name);
    return found;
  }
  // A real left mouse click, so the button's own clicked handling runs.
  void Click(const char* button) { QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton); }

  // A JPEG of 64 x 48 pixels, orange, in a folder outside the media folder.
  QString MakePhoto(const QString& fileName, bool decodable = true) {
    // Source files go in Quelle below the working folder, so an import has to copy them into Media
    // to keep them.
    QDir().mkpath("Quelle");
    const QString path = QDir("Quelle").absoluteFilePath(fileName);
    // With decodable false a few bytes that are no complete picture are written instead, for the
    // undecodable case.
    if (decodable) {
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(QColor(255, 140, 0));
      // A failed save only warns. The test then fails later, at the import.
      if (!image.save(path, "JPG"))
        qWarning("could not write %s", qPrintable(path));
    } else {
      QFile file(path);
      if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray("\xFF\xD8 no picture here", 19));
    }
    // The path is absolute because the form gets it through ChooseMediaFile, whatever folder it
    // resolves against.
    return path;
  }

  // The import button asks the ChooseMediaFile hook, so ChosenFile has to be set before the click.
  void Import(const QString& path) {
    ChosenFile = path;
    Click("bImportBg");
  }

  // Reads through a new TDatabase on the file. Tests treat -1 as no row with that name and kind.
  int64_t StoredGUID(const std::string& name, const std::string& kind) {
    TDatabase raw("DB.db");
    return raw.FindByName(name, kind);
  }

  // imPreview is a window of its own, so the test also waits until it is exposed. Drawing and
  // mouse events on it need that.
  bool ShowExposed() {
    Form->show();
    return QTest::qWaitForWindowExposed(Form.get()) && QTest::qWaitFor([this] { return Form->imPreview->isExposed(); });
  }

private slots:
  // The expected strings in these tests are the German texts, so the default locale is set once
  // for the whole run.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

  // The temporary folder becomes current first, so the relative DB.db and Media paths land inside
  // it. The handler is installed before the System starts, so messages raised while starting are
  // recorded.
  void init() {
    Dir = std::make_unique<QTemporaryDir>();
    QVERIFY(Dir->isValid());
    Previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Dir->path()));
    // A new handler empties the lists and any leftover answers from the previous test.
    Messages = TScriptedMessages();
    SetMessageHandler(&Messages);
    // System is a global. It is created and started here so the forms built next can use it.
    System = new TSystem("DB.db");
    System->Start();
    Picker = std::make_unique<TSelectMediaForm>();
    Form = std::make_unique<TThemeForm>();
    // The editor opens this picker when its database button is clicked.
    Form->MediaPicker = Picker.get();
    Form->ChooseMediaFile = [this] { return ChosenFile; };
    ThemesSaved = MediaSaved = 0;
    Form->OnThemeSaved = [this] { ++ThemesSaved; };
    Form->OnMediaSaved = [this] { ++MediaSaved; };
  }

  // Forms go before the System they use. The current folder is restored before the temporary
  // folder is removed.
  void cleanup() {
    Form.reset();
    Picker.reset();
    Selection().Clear(false);
    delete System;
    System = nullptr;
    SetMessageHandler(nullptr);
    QDir::setCurrent(Previous);
    Dir.reset();
  }

  // A new design shows every default value but stores only its name.
  void newDesignShowsTheDefaultValuesAndStoresNothingOfItsOwn() {
    Form->OpenNewTheme();
    QVERIFY(Form->isVisible());
    QCOMPARE(Form->windowTitle(), QString("Neues Design"));
    // -1 marks a design that is not stored yet.
    QCOMPARE(Form->EditedThemeGUID, int64_t(-1));
    QCOMPARE(Child<QLineEdit>("edBackground")->text(), QString("(Verwende Hintergrund des Standarddesigns)"));
    QVERIFY(Child<QLineEdit>("edBackground")->isReadOnly());

    // The default design's fields: title centred in the middle without
    // margins, text and translation 5/5/5/25 at the top left, information
    // 1/55/1/1 at the bottom left.
    struct {
      int field;
      int edges[4];
      int hAlign, vAlign;
    } const expected[] = {{0, {0, 0, 0, 0}, 1, 1}, {1, {5, 5, 5, 25}, 0, 0}, {2, {5, 5, 5, 25}, 0, 0},
                          {3, {1, 55, 1, 1}, 0, 2}};
    // Each field's box is unchecked and its group disabled, yet its edges and alignments show the
    // default design's values. The expected edges are listed in the same order as edEdge's second
    // index.
    for (const auto& e : expected) {
      QVERIFY(!Form->cbField[e.field]->isChecked());
      QVERIFY(!Form->gbField[e.field]->isEnabled());
      for (int edge = 0; edge < 4; ++edge)
        QCOMPARE(Form->edEdge[e.field][edge]->value(), e.edges[edge]);
      QCOMPARE(Form->cbOrientationH[e.field]->currentIndex(), e.hAlign);
      QCOMPARE(Form->cbOrientationV[e.field]->currentIndex(), e.vAlign);
      // Only fields that have a line-height control are checked. The entry is null for the others.
      if (Form->cbLineheight[e.field])
        QCOMPARE(Form->cbLineheight[e.field]->value(), 1.0);
    }
    QCOMPARE(Form->cbTitleDisplay->currentText(), QString("nur Titelfolie"));
    QVERIFY(Form->cbTransInterlace->isChecked());
    // The top edge of the translation is disabled while between-the-lines is checked.
    QVERIFY(!Child<QSpinBox>("edTransTop")->isEnabled());
    for (int i = 0; i < 4; ++i) {
      QVERIFY(Form->edFont[i]->text().isEmpty());
      QCOMPARE(Form->FontGUIDs[i], int64_t(-1));
    }

    // With only a name entered, Apply stores the design and closes the editor.
    Form->edName->setText("Schlicht");
    Click("bApply");
    QVERIFY(!Form->isVisible());
    QCOMPARE(ThemesSaved, 1);
    const int64_t guid = StoredGUID("Schlicht", "TTheme");
    QVERIFY(guid != -1);
    TStoredDesign stored(guid);
    QVERIFY(stored.Design);
    // Nothing was checked or chosen, so the stored design has no field or font of its own. Those
    // come from the default design when it is shown.
    for (int i = 0; i < 4; ++i) {
      QVERIFY(stored.Design->GetField(i) == nullptr);
      QVERIFY(stored.Design->GetFont(i) == nullptr);
    }
    // -1 is stored for a choice the design leaves to the default design.
    QCOMPARE(stored.Design->TitleDisplay, -1);
    QCOMPARE(stored.Design->TranslationLayout, -1);
    QVERIFY(stored.Design->GetBackground() == nullptr);
    // Nothing was pending, so OK asks nothing.
    QVERIFY(Messages.Questions.isEmpty());
  }

  // layout is the TranslationLayout expected in the file: 0 between the lines, 1 an own field, and
  // -1 whenever the translation box is unchecked, whatever the interlace box says.
  void fieldsAndLayoutsAreStoredAndShownAgain_data() {
    QTest::addColumn<bool>("transOwn");
    QTest::addColumn<bool>("interlace");
    QTest::addColumn<int>("layout");
    QTest::newRow("own translation between the lines") << true << true << 0;
    QTest::newRow("own translation field") << true << false << 1;
    QTest::newRow("no translation field, box checked") << false << true << -1;
    QTest::newRow("no translation field, box unchecked") << false << false << -1;
  }

  void fieldsAndLayoutsAreStoredAndShownAgain() {
    QFETCH(bool, transOwn);
    QFETCH(bool, interlace);
    QFETCH(int, layout);
    Form->OpenNewTheme();
    Form->edName->setText("Unten");
    Form->cbTags->setEditText("abend, ruhig");
    Form->cbField[FieldText]->setChecked(true);
    QVERIFY(Form->gbField[FieldText]->isEnabled());
    // The spin boxes take percent. They are stored as fractions of the output, so 29 becomes 0.29.
    Child<QSpinBox>("edTextLeft")->setValue(29);
    Child<QSpinBox>("edTextTop")->setValue(60);
    Child<QSpinBox>("edTextRight")->setValue(3);
    Child<QSpinBox>("edTextBottom")->setValue(7);
    Child<QComboBox>("cbTextOrientationV")->setCurrentIndex(2);
    Child<QComboBox>("cbTextOrientationH")->setCurrentIndex(1);
    Child<QDoubleSpinBox>("cbTextLineheight")->setValue(1.4);
    Form->cbField[FieldTitle]->setChecked(true);
    Form->cbTitleDisplay->setCurrentIndex(2);
    Form->cbField[FieldTranslation]->setChecked(transOwn);
    Form->cbTransInterlace->setChecked(interlace);
    // isEnabledTo is relative to the translation group, because that group is disabled when
    // transOwn is false. Interlace disables both the top and the bottom edge.
    QCOMPARE(Child<QSpinBox>("edTransTop")->isEnabledTo(Form->gbField[FieldTranslation]), !interlace);
    QCOMPARE(Child<QSpinBox>("edTransBottom")->isEnabledTo(Form->gbField[FieldTranslation]), !interlace);
    Click("bApply");

    const int64_t guid = StoredGUID("Unten", "TTheme");
    QVERIFY(guid != -1);
    {
      // The design is read back in this block, and its separate database instance is gone before
      // the design is opened again.
      TStoredDesign stored(guid);
      QVERIFY(stored.Design);
      QCOMPARE(QString::fromStdString(stored.Design->Tags), QString("abend, ruhig"));
      const TField* text = stored.Design->GetField(FieldText);
      QVERIFY(text);
      QCOMPARE(text->Left, 0.29);
      QCOMPARE(text->Top, 0.60);
      QCOMPARE(text->Right, 0.03);
      QCOMPARE(text->Bottom, 0.07);
      QCOMPARE(text->VAlign, 2);
      QCOMPARE(text->HAlign, 1);
      QCOMPARE(text->LineSpacing, 1.4);
      const TField* title = stored.Design->GetField(FieldTitle);
      QVERIFY(title);
      // The title field was checked but its line spacing never set, so 1.0 is stored.
      QCOMPARE(title->LineSpacing, 1.0);
      QCOMPARE(stored.Design->TitleDisplay, 2);
      QCOMPARE(stored.Design->TranslationLayout, layout);
      QCOMPARE(stored.Design->GetField(FieldTranslation) != nullptr, transOwn);
      QVERIFY(stored.Design->GetField(FieldInfo) == nullptr);
    }

    // Opened again, the design shows its own values; the others the default design's.
    Form->OpenNewTheme();
    // The design is loaded through the program's own database. OpenNewTheme just before resets the
    // editor, so the values shown come from this design.
    Form->OpenTheme(TTheme::Load(*System->Database, guid));
    QCOMPARE(Form->windowTitle(), QString("Design \"Unten\""));
    QCOMPARE(Form->cbTags->currentText(), QString("abend, ruhig"));
    QVERIFY(!Form->edLastChange->text().isEmpty());
    QCOMPARE(Child<QSpinBox>("edTextLeft")->value(), 29);
    QCOMPARE(Child<QSpinBox>("edTextBottom")->value(), 7);
    QCOMPARE(Child<QDoubleSpinBox>("cbTextLineheight")->value(), 1.4);
    QVERIFY(Form->cbField[FieldText]->isChecked() && Form->gbField[FieldText]->isEnabled());
    QVERIFY(!Form->cbField[FieldInfo]->isChecked() && !Form->gbField[FieldInfo]->isEnabled());
    // The unchecked information field still shows the default design's top edge of 55.
    QCOMPARE(Child<QSpinBox>("edInfoTop")->value(), 55);
    QCOMPARE(Form->cbTitleDisplay->currentIndex(), 2);
    // Whether the translation box is checked follows whether the design has its own translation
    // field.
    QCOMPARE(Form->cbField[FieldTranslation]->isChecked(), transOwn);
    // Without its own layout the design shows the default design's (between the lines).
    QCOMPARE(Form->cbTransInterlace->isChecked(), layout != 1);
  }

  // When the design being edited is deleted from the library, OK stores it as a new row.
  void aDesignDeletedWhileOpenIsStoredAsANewOne() {
    Form->OpenNewTheme();
    Form->edName->setText("Vergänglich");
    Click("bApply");
    const int64_t first = StoredGUID("Vergänglich", "TTheme");
    Form->OpenTheme(TTheme::Load(*System->Database, first));
    // The delete goes through the program's database while the editor still holds the loaded
    // instance.
    System->Database->Delete(first);
    Form->edName->setText("Wiedergeboren");
    Click("bApply");
    const int64_t second = StoredGUID("Wiedergeboren", "TTheme");
    QVERIFY(second != -1);
    QVERIFY(second != first);
    // The old name is gone: the deleted row was not written back.
    QCOMPARE(StoredGUID("Vergänglich", "TTheme"), int64_t(-1));
  }

  // Output aspect 0 leaves the view aspect in charge. In the second row 2.0 overrides it:
  // trunc(196 / 2.0) = 98 high, 98 * 2 = 196 wide. In the third row height wins at 90, and
  // trunc(90 * 1.25) = 112 wide.
  void previewPanelFollowsTheOutputAspect_data() {
    QTest::addColumn<double>("outputAspect");
    QTest::addColumn<double>("viewAspect");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("panel");
    // Width 196, height min(trunc(196 / 1.25) = 156, 165), width trunc(156 * 1.25).
    QTest::newRow("view aspect, width limits") << 0.0 << 1.25 << QSize(336, 225) << QSize(195, 156);
    QTest::newRow("output aspect wins") << 2.0 << 1.25 << QSize(336, 225) << QSize(196, 98);
    QTest::newRow("height limits") << 0.0 << 1.25 << QSize(400, 150) << QSize(112, 90);
  }

  void previewPanelFollowsTheOutputAspect() {
    QFETCH(double, outputAspect);
    QFETCH(double, viewAspect);
    QFETCH(QSize, box);
    QFETCH(QSize, panel);
    System->OutputAspect = outputAspect;
    System->ViewAspect = viewAspect;
    Form->OpenNewTheme();
    Form->GroupBox5->setFixedSize(box);
    // Layout settles asynchronously, so both sizes are polled.
    QTRY_COMPARE(Form->GroupBox5->size(), box);
    QTRY_COMPARE(Form->pnPreview->size(), panel);
  }

  void previewIsDrawnAsRenderTargetThree() {
    Form->OpenNewTheme();
    QVERIFY(ShowExposed());
    // The form's render target is kept by the renderer under TThemeForm::Target, and it draws into
    // the preview window.
    TOGLContext* target = System->Renderer->GetTarget(TThemeForm::Target);
    QVERIFY(target);
    QVERIFY(target->Window() == Form->imPreview);
    // The target's width is in device pixels: the logical width times the device pixel ratio.
    QCOMPARE(target->Width, int(Form->imPreview->width() * Form->imPreview->devicePixelRatio()));
    const uint64_t before = System->Renderer->TargetsDrawn;
    // The log line count is noted so the test can show that drawing the frame added no log line.
    const size_t logLines = System->LogLines().size();
    Form->cbField[FieldText]->setChecked(true);
    System->Renderer->RenderTarget(TThemeForm::Target);
    QCOMPARE(System->Renderer->TargetsDrawn, before + 1);
    QCOMPARE(System->LogLines().size(), logLines); // the frame raised nothing
    // Hidden, the editor is not drawn.
    Form->hide();
    // While the editor is hidden, RenderTarget draws nothing, and TargetsDrawn stays one up.
    System->Renderer->RenderTarget(TThemeForm::Target);
    QCOMPARE(System->Renderer->TargetsDrawn, before + 1);
  }

  // Until it is applied, an imported photo is only pending. Applying it stores the file under the
  // name typed.
  void importedPhotoIsStoredUnderTheNameGiven() {
    const QString photo = MakePhoto("Foto.JPG");
    Form->OpenNewTheme();
    Import(photo);
    QVERIFY(Messages.Messages.isEmpty());
    QVERIFY(Form->gbFileImport->isVisibleTo(Form.get()));
    auto* picture = dynamic_cast<TPicture*>(Form->PendingImport.Get());
    QVERIFY(picture);
    // The pending picture's Name holds only the extension. The edit proposes the file's base name,
    // Foto. The stored name is the typed name plus that extension, Sonne.JPG.
    QCOMPARE(QString::fromStdString(picture->Name), QString(".JPG"));
    QVERIFY(Form->PreviewMedium.Get() == picture);
    QVERIFY(picture->Thumbnail);
    QCOMPARE(Form->edBackground->text(), QString("Foto"));
    // While an import is pending, the background name can be edited.
    QVERIFY(!Form->edBackground->isReadOnly());

    Form->edBackground->setText("Sonne");
    Click("bFileImportApply");
    QVERIFY(!Form->gbFileImport->isVisibleTo(Form.get()));
    QVERIFY(Form->edBackground->isReadOnly());
    QVERIFY(!Form->PendingImport);
    QCOMPARE(MediaSaved, 1);
    // The photo is copied byte for byte into the Media folder under the new name.
    QCOMPARE(FileBytes("Media/Sonne.JPG"), FileBytes(photo));
    const int64_t guid = StoredGUID("Sonne.JPG", "TPicture");
    QVERIFY(guid != -1);
    // Applying the import makes the new medium the design's background.
    QCOMPARE(Form->BackgroundGUID, guid);

    Form->edName->setText("Sonnig");
    Click("bApply");
    TStoredDesign stored(StoredGUID("Sonnig", "TTheme"));
    QVERIFY(stored.Design && stored.Design->GetBackground());
    QCOMPARE(stored.Design->GetBackground()->GUID, guid);
  }

  // Names that leave the Media folder, hold a backslash, are only two dots, or are empty keep the
  // import pending and show a message. An existing file with No keeps the import pending and the
  // old bytes. Yes replaces the file. An undecodable picture shows a message and leaves nothing
  // pending. An unknown extension is dropped silently.
  void importRefusesWhatItCannotStoreSafely_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("decodable");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("existing");   // Media/<typed>.JPG is there already
    QTest::addColumn<bool>("answer");     // to the overwrite question
    QTest::addColumn<QString>("message"); // start of the message shown, empty for none
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("pending");    // the import is still pending afterwards
    QTest::newRow("name leading out of the folder")
        << "Foto.JPG" << true << "../Sonne" << false << false << "Der Name \"../Sonne\"" << false << false << true;
    QTest::newRow("name with a backslash")
        << "Foto.JPG" << true << "a\\b" << false << false << "Der Name \"a\\b\"" << false << false << true;
    QTest::newRow("two dots alone") << "Foto.JPG" << true << ".." << false << false << "Der Name \"..\"" << false
                                    << false << true;
    QTest::newRow("empty name") << "Foto.JPG" << true << "" << false << false << "Der Name \"\"" << false << false
                                << true;
    QTest::newRow("existing file kept") << "Foto.JPG" << true << "Sonne" << true << false << "" << true << false
                                        << true;
    QTest::newRow("existing file replaced") << "Foto.JPG" << true << "Sonne" << true << true << "" << true << true
                                            << false;
    QTest::newRow("undecodable picture") << "Kaputt.jpg" << false << "" << false << false
                                         << "Die Datei \"Kaputt.jpg\" ist kein lesbares" << false << false << false;
    QTest::newRow("unknown extension ignored") << "Notiz.txt" << true << "" << false << false << "" << false << false
                                               << false;
  }

  void importRefusesWhatItCannotStoreSafely() {
    QFETCH(QString, file);
    QFETCH(bool, decodable);
    QFETCH(QString, typed);
    QFETCH(bool, existing);
    QFETCH(bool, answer);
    QFETCH(QString, message);
    QFETCH(bool, asked);
    QFETCH(bool, stored);
    QFETCH(bool, pending);
    // The content an existing file has, which must survive unless the overwrite is confirmed.
    const QByteArray before("another medium's file");
    if (existing) {
      QDir().mkpath("Media");
      QFile old("Media/" + typed + ".JPG");
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write(before);
    }
    const QString path = MakePhoto(file, decodable);
    // One scripted answer. Any further question would get No.
    Messages.Answers = {answer};
    Form->OpenNewTheme();
    Import(path);
    // Apply is clicked only when the import is pending. An undecodable or unknown file never gets
    // that far.
    if (Form->PendingImport) {
      Form->edBackground->setText(typed);
      Click("bFileImportApply");
    }
    if (message.isEmpty())
      QVERIFY2(Messages.Messages.isEmpty(), qPrintable(Messages.Messages.join('|')));
    else
      QVERIFY2(Messages.Messages.size() == 1 && Messages.Messages[0].startsWith(message),
               qPrintable(Messages.Messages.join('|')));
    QCOMPARE(Messages.Questions.size(), asked ? 1 : 0);
    if (asked)
      QCOMPARE(Messages.Captions[0], QString("Bestätigung"));
    QCOMPARE(bool(Form->PendingImport), pending);
    QCOMPARE(Form->gbFileImport->isVisibleTo(Form.get()), pending);
    QCOMPARE(Form->edBackground->isReadOnly(), !pending);
    TDatabase raw("DB.db");
    // Any picture row in the library means the import was stored.
    const bool anyPicture = !raw.Search("", "(Kind=\"TPicture\")", false).empty();
    QCOMPARE(anyPicture, stored);
    QCOMPARE(MediaSaved, stored ? 1 : 0);
    // The typed name must never be written into the working folder, next to the library.
    QVERIFY(!QFile::exists("Sonne.JPG"));
    if (existing)
      QCOMPARE(FileBytes("Media/Sonne.JPG"), stored ? FileBytes(path) : before);
    // A refused import leaves the background unset.
    if (!stored)
      QCOMPARE(Form->BackgroundGUID, int64_t(-1));
  }

  // Importing a file again under a name that is stored already replaces the
  // medium's picture: one row, the same GUID, a new thumbnail.
  void reimportUpdatesTheStoredMedium() {
    // Like MakePhoto, but with a colour of the caller's choosing and always decodable.
    const auto photo = [](const QString& name, QColor colour) {
      QDir().mkpath("Quelle");
      const QString path = QDir("Quelle").absoluteFilePath(name);
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(colour);
      image.save(path, "JPG");
      return path;
    };
    // Reads the thumbnail's centre pixel at (Height / 2 * Width + Width / 2) * 3, three bytes per
    // pixel. The bytes are taken in reverse order into the QColor.
    const auto thumbnailColour = [](TTextureMedia* medium) {
      const TBitmap* thumbnail = medium->GetThumbnail();
      const uint8_t* p = thumbnail->Pixels.data() + (thumbnail->Height / 2 * thumbnail->Width + thumbnail->Width / 2) * 3;
      return QColor(p[2], p[1], p[0]);
    };
    Form->OpenNewTheme();
    // The first import, under the file's base name Sonne. Nothing exists there yet, so nothing is
    // asked.
    Import(photo("Sonne.JPG", QColor(255, 140, 0)));
    Click("bFileImportApply");
    const int64_t first = Form->BackgroundGUID;
    QVERIFY(first > 0);

    // The second import to the same name asks about the overwrite, and the script answers Yes.
    Messages.Answers = {true};
    Form->OpenNewTheme();
    Import(photo("Sonne.JPG", QColor(0, 60, 255)));
    Click("bFileImportApply");
    QCOMPARE(Messages.Questions.size(), 1);
    QCOMPARE(Form->BackgroundGUID, first);

    TDatabase raw("DB.db");
    // Still a single picture row, so the medium was updated in place.
    QCOMPARE(raw.Search("", "(Kind=\"TPicture\")", false).size(), size_t(1));
    // The program's own instance and a fresh look at the library both show blue.
    auto* cached = dynamic_cast<TTextureMedia*>(TMedia::Load(*System->Database, first));
    QVERIFY(cached);
    QVERIFY2(thumbnailColour(cached).blue() > 200, qPrintable(thumbnailColour(cached).name()));
    TCachingDatabase fresh("DB.db");
    TRef<TMedia> stored(TMedia::Load(fresh, first));
    auto* picture = dynamic_cast<TTextureMedia*>(stored.Get());
    QVERIFY(picture && picture->Thumbnail);
    QVERIFY2(thumbnailColour(picture).blue() > 200, qPrintable(thumbnailColour(picture).name()));
  }

  // kind is the stored GradientKind: 2 for linear, 1 for radial. Releasing where it was pressed
  // gives a zero vector.
  void gradientDrawnOnThePreview_data() {
    QTest::addColumn<bool>("linear");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("kind");
    QTest::newRow("linear") << true << QPoint(20, 30) << QPoint(120, 90) << 2;
    QTest::newRow("radial") << false << QPoint(60, 50) << QPoint(10, 5) << 1;
    QTest::newRow("released where pressed") << true << QPoint(40, 40) << QPoint(40, 40) << 2;
  }

  void gradientDrawnOnThePreview() {
    QFETCH(bool, linear);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(int, kind);
    Form->OpenNewTheme();
    QVERIFY(ShowExposed());
    Click("bCreateGradient");
    QVERIFY(Form->gbGradient->isVisible());
    // Creating a gradient makes it pending and puts its proposed name into the editable background
    // field.
    QVERIFY(Form->PendingGradient);
    QCOMPARE(Form->edBackground->text(), QString("Hintergrund-Gradient"));
    QVERIFY(!Form->edBackground->isReadOnly());
    (linear ? Form->rbLinear : Form->rbRadial)->setChecked(true);
    // The colours are set through the buttons' color property, as a colour choice would set them.
    Form->bColorA->setProperty("color", QColor(255, 0, 0));
    Form->bColorB->setProperty("color", QColor(0, 0, 255));

    // Real mouse events on the preview window.
    const double w = Form->imPreview->width(), h = Form->imPreview->height();
    // The release point must lie inside the preview for the fractions below to hold.
    QVERIFY(w > release.x() && h > release.y());
    // Pressing starts a drag and releasing ends it. The move in between is sent like a real drag.
    QTest::mousePress(Form->imPreview, Qt::LeftButton, {}, press);
    QVERIFY(Form->Dragging);
    QTest::mouseMove(Form->imPreview, (press + release) / 2);
    QTest::mouseRelease(Form->imPreview, Qt::LeftButton, {}, release);
    QVERIFY(!Form->Dragging);

    TGradient* gradient = Form->PendingGradient.Get();
    QCOMPARE(gradient->GradientKind, kind);
    // The start point is stored as a fraction of the preview's size, for example 20 / w. The
    // vector is the release minus the press, over the same size. 1 is added before qFuzzyCompare
    // because the vector is zero in the third row, and qFuzzyCompare does not accept zero.
    QCOMPARE(gradient->StartPoint.X, press.x() / w);
    QCOMPARE(gradient->StartPoint.Y, press.y() / h);
    QVERIFY(qFuzzyCompare(1 + gradient->Vector.X, 1 + (release.x() - press.x()) / w));
    QVERIFY(qFuzzyCompare(1 + gradient->Vector.Y, 1 + (release.y() - press.y()) / h));
    // The colour 255 arrives as the channel value 1.0.
    QCOMPARE(gradient->ColorA.R, 1.0f);
    QCOMPARE(gradient->ColorB.B, 1.0f);
    QVERIFY(Form->PreviewMedium.Get() == gradient);
    QVERIFY(gradient->Thumbnail);

    Form->edBackground->setText("Morgenrot");
    // Applying stores the gradient under the typed name, and it becomes the background.
    Click("bGradientApply");
    QVERIFY(!Form->PendingGradient);
    QVERIFY(!Form->gbGradient->isVisible());
    QVERIFY(Form->edBackground->isReadOnly());
    const int64_t guid = StoredGUID("Morgenrot", "TGradient");
    QVERIFY(guid != -1);
    QCOMPARE(Form->BackgroundGUID, guid);
    QCOMPARE(MediaSaved, 1);
    TDatabase raw("DB.db");
    // The gradient is read back from the file to show that kind, start point and vector were all
    // stored.
    TRef<TGradient> stored(LoadAs<TGradient>(raw, guid));
    QVERIFY(stored);
    QCOMPARE(stored->GradientKind, kind);
    QCOMPARE(stored->StartPoint.X, press.x() / w);
    QVERIFY(qFuzzyCompare(1 + stored->Vector.Y, 1 + (release.y() - press.y()) / h));
  }

  // With both an import and a gradient pending, the editor asks about the gradient first. It stops
  // at the first No.
  void pendingMediaAreSettledOneQuestionAtATime() {
    Form->OpenNewTheme();
    Import(MakePhoto("Foto.JPG"));
    Click("bCreateGradient");
    QVERIFY(Form->PendingImport && Form->PendingGradient);

    // No to the first question: nothing changes.
    Messages.Answers = {false};
    // No to the gradient question stops there. The import question is never asked and the window
    // stays open.
    Click("bCancel");
    QCOMPARE(Messages.Questions, QStringList({AskGradient}));
    QVERIFY(Form->isVisible());
    QVERIFY(Form->PendingImport && Form->PendingGradient);

    // Yes, then No: the gradient goes, the import stays, the window stays open.
    Messages.Questions.clear();
    Messages.Answers = {true, false};
    Click("bCancel");
    QCOMPARE(Messages.Questions, QStringList({AskGradient, AskImport}));
    // Captions was not cleared, so it holds all three questions asked so far.
    QCOMPARE(Messages.Captions, QStringList({"Bestätigung", "Bestätigung", "Bestätigung"}));
    QVERIFY(Form->isVisible());
    QVERIFY(!Form->PendingGradient);
    QVERIFY(Form->PendingImport);

    // OK settles the same way before it stores anything.
    Messages.Questions.clear();
    Messages.Answers = {false};
    // The gradient is gone, so OK asks only about the import. No keeps the window open and saves
    // nothing.
    Click("bApply");
    QCOMPARE(Messages.Questions, QStringList({AskImport}));
    QVERIFY(Form->isVisible());
    QCOMPARE(ThemesSaved, 0);

    // Yes discards the import, and Cancel can close the window.
    Messages.Answers = {true};
    Click("bCancel");
    QVERIFY(!Form->isVisible());
    QVERIFY(!Form->PendingImport);
    TDatabase raw("DB.db");
    // Neither a picture nor a design other than the default one is stored, and nothing is left in
    // Media.
    QVERIFY(raw.Search("", "(Kind=\"TPicture\" OR Kind=\"TTheme\" AND Name<>\"Standarddesign\")", false).empty());
    QVERIFY(!QDir("Media").exists() || QDir("Media").isEmpty());
  }

  void fontStylesAreChosenFromTheList() {
    Form->OpenNewTheme();
    // A new library offers three fonts.
    QCOMPARE(Form->Fontlist->count(), 3);
    const int64_t normal = StoredGUID("Standard normal", "TFont");
    int row = -1;
    for (int i = 0; i < Form->Fontlist->count(); ++i)
      if (Form->Fontlist->item(i)->text() == "Standard normal")
        row = i;
    QVERIFY(row >= 0);

    // Nothing selected: nothing taken.
    Form->Fontlist->clearSelection();
    // With no font selected, the set button changes nothing.
    Click("bTextFontSet");
    QVERIFY(Form->edFont[FieldText]->text().isEmpty());
    QCOMPARE(Form->FontGUIDs[FieldText], int64_t(-1));

    Form->Fontlist->setCurrentRow(row);
    Click("bTextFontSet");
    // The information font is set too, and the clear button below removes it again.
    Click("bInfoFontSet");
    QCOMPARE(Form->edFont[FieldText]->text(), QString("Standard normal"));
    QCOMPARE(Form->FontGUIDs[FieldText], normal);
    Click("bInfoFontClear");
    QVERIFY(Form->edFont[FieldInfo]->text().isEmpty());
    QCOMPARE(Form->FontGUIDs[FieldInfo], int64_t(-1));

    // The search narrows the list as the operator types.
    QTest::keyClicks(Form->edFontSearch, "klein");
    // Each typed letter filters the list, and klein leaves one font.
    QCOMPARE(Form->Fontlist->count(), 1);

    Form->edName->setText("Mit Schrift");
    Click("bApply");
    TStoredDesign stored(StoredGUID("Mit Schrift", "TTheme"));
    QVERIFY(stored.Design);
    // Only the text font is stored. The cleared information font and the never-set title font are
    // stored as none.
    QVERIFY(stored.Design->GetFont(FieldText));
    QCOMPARE(stored.Design->GetFont(FieldText)->GUID, normal);
    QVERIFY(stored.Design->GetFont(FieldInfo) == nullptr);
    QVERIFY(stored.Design->GetFont(FieldTitle) == nullptr);
  }

  void mediumDraggedFromThePickerBecomesTheBackground() {
    auto* gradient = new TGradient;
    gradient->Name = "Abendrot";
    gradient->LoadTexture();
    // The gradient is stored first so the picker lists it beside the default background.
    QVERIFY(System->Database->Save(gradient));
    Form->OpenNewTheme();
    Click("bBgFromDB");
    QVERIFY(Picker->isVisible());
    QStringList names;
    for (int i = 0; i < Picker->MediaList->count(); ++i)
      names << Picker->MediaList->item(i)->text();
    QVERIFY2(names.contains("Abendrot") && names.contains("Standardhintergrund"), qPrintable(names.join('|')));

    // A song in the Selection is refused by the preview.
    auto* song = new TSong;
    song->Name = "Lied";
    Selection().Clear(false);
    Selection().Add(song);
    QVERIFY(!Form->imPreview->OnAccept(Picker->MediaList));
    Selection().Clear(false);

    // The row is found by name from the list collected above, which is taken in the picker's own
    // order.
    Picker->MediaList->setCurrentRow(static_cast<int>(names.indexOf("Abendrot")));
    // Starting the drag puts the picker's current medium into the Selection.
    Picker->MediaList->OnDragStart();
    QCOMPARE(Selection().Count(), 1);
    QVERIFY(Form->imPreview->OnAccept(Picker->MediaList));
    // The drop makes the medium the background and the preview medium, and it empties the
    // Selection.
    Form->imPreview->OnDrop();
    QCOMPARE(Form->BackgroundGUID, gradient->GUID);
    QCOMPARE(Form->edBackground->text(), QString("Abendrot"));
    QVERIFY(Form->PreviewMedium.Get() == gradient);
    QCOMPARE(Selection().Count(), 0);

    // "Standard verwenden" returns to the default design's background.
    Click("bBackgroundClear");
    // Clearing sets the background to -1, and the preview falls back to the default design's
    // background.
    QCOMPARE(Form->BackgroundGUID, int64_t(-1));
    QVERIFY(Form->PreviewMedium.Get() == System->Design.As<TTheme>()->GetBackground());
  }

  void pickerStartsEmptyHidesInsteadOfMaximisingAndSizesItsTiles() {
    Picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(Picker.get()));
    const int all = Picker->MediaList->count();
    // A new library holds one medium.
    QCOMPARE(all, 1); // the default design's gradient
    QTest::keyClicks(Picker->edSearch, "xyz");
    QCOMPARE(Picker->MediaList->count(), 0);
    Picker->hide();
    // Hiding and showing again clears the search and fills the list in full.
    Picker->show();
    QVERIFY(Picker->edSearch->text().isEmpty());
    QCOMPARE(Picker->MediaList->count(), all);

    // Tiles: trunc(client width * 0.75 / columns) + 20 high.
    Picker->tbThumbsize->setValue(6);
    // extra is how much wider the picker is than its list's viewport. Resizing by it gives a
    // viewport of exactly 600, and with six columns the tile height is trunc(600 * 0.75 / 6) + 20
    // = 95.
    const int extra = Picker->width() - Picker->MediaList->viewport()->width();
    Picker->resize(600 + extra, 400);
    QTRY_COMPARE(Picker->MediaList->viewport()->width(), 600);
    QTRY_COMPARE(Picker->MediaList->gridSize().height(), 95);

    // A request to maximise hides the picker instead, and the next show is not maximised.
    Picker->showMaximized();
    QTRY_VERIFY(!Picker->isVisible());
    Picker->show();
    QVERIFY(!Picker->isMaximized());
  }

  void keysInBothWindowsReachTheKeyRouterOnce() {
    QList<int> keys;
    // The callback returns false, so the keys go on to the focused control after they are
    // recorded. That is why edName receives the x.
    TKeyFilter filter([&keys](const TKeyStroke& key) {
      keys << key.Key;
      return false;
    });
    filter.AddWindow(Form.get());
    filter.AddWindow(Picker.get());
    Form->OpenNewTheme();
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
    Form->edName->setFocus();
    QTRY_VERIFY(Form->edName->hasFocus());
    // Keys are sent to the window handle, the way real keystrokes arrive, and not straight to a
    // widget.
    QTest::keyClick(Form->windowHandle(), Qt::Key_PageDown);
    QTest::keyClick(Form->windowHandle(), Qt::Key_X);
    QCOMPARE(keys, QList<int>({Qt::Key_PageDown, Qt::Key_X}));
    QCOMPARE(Form->edName->text(), QString("x")); // the focused control still gets its keys
    // The preview is a window of its own; its keys go the same way.
    QTest::keyClick(Form->imPreview, Qt::Key_F10);
    // A key on the preview window reaches the same callback.
    QCOMPARE(keys.last(), int(Qt::Key_F10));

    keys.clear();
    Picker->show();
    Picker->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Picker.get()));
    QTest::keyClick(Picker->windowHandle(), Qt::Key_PageUp);
    // The picker's keys reach the same callback once.
    QCOMPARE(keys, QList<int>({Qt::Key_PageUp}));
  }

  void controlsCarryTheirNames() {
    const std::pair<const char*, const char*> named[] = {
        {"bApply", "OK"},
        {"bCancel", "Abbrechen"},
        {"bBgFromDB", "aus Datenbank..."},
        {"bBackgroundClear", "Standard verwenden"},
        {"bTitleFontSet", "Schrift verwenden"},
        {"cbTextOrientationV", "vertikale Ausrichtung"},
        {"edName", "Design-Name"},
        {"Fontlist", "Fontlist"},
        {"cbFieldTrans", "parallele Übersetzung"},
    };
    for (const auto& [name, accessible] : named) {
      auto* widget = Form->findChild<QWidget*>(name);
      QVERIFY2(widget, name);
      // Fontlist's accessible name is its object name.
      QCOMPARE(widget->accessibleName(), QString(accessible));
    }
    QCOMPARE(Picker->windowTitle(), QString("Medien auswählen"));
    QCOMPARE(Picker->bSearchOpt->accessibleName(), QString("Suchkriterien festlegen"));
  }
};

QTEST_MAIN(ThemeFormTest)
#include "test_themeform.moc"

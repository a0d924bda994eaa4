// The web remote control end to end in a real browser: the program with its
// windows and the remote control switched on from the command line, Debian's
// chromium in headless mode on the phone's side. A wrong password is refused,
// a command without a session gets 401 and changes nothing, and after the
// login a click on "Vor" steps the live view: the output window's pixels
// change and the open stage page shows the new slide. Skipped without chromium.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiSupport.h"
#include "ChromiumDriver.h"
#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/USong.h"
#include "platform/qt/QtPlatform.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/FrmRemote.h"
#include "remote/OffThread.h"
#include "remote/RemoteServer.h"
#include "ui/LibraryList.h"

#include <thread>

using namespace halvyn;

namespace {
quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}
} // namespace

class RemoteBrowserTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  TTestFolder Folder;
  TQtMessageHandler Messages;

private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() {
    QVERIFY(Folder.Enter(Dir.path()));
    SetMessageHandler(&Messages);
  }
  void cleanup() {
    SetMessageHandler(nullptr);
    Folder.Leave();
  }

  void aPhoneStepsTheSongAndTheStageFollows() {
    if (test::TChromium::Program().isEmpty())
      QSKIP("chromium is not installed");
    {
      TCachingDatabase db("DB.db");
      auto* song = new TSong;
      song->Name = "Großer Gott";
      song->SetOrder(0, "1r");
      song->SetVerses(2, 0, {"erste Zeile\r\nzweite Zeile", "zweites Bild"});
      song->SetVerses(1, 0, {"Refrain"});
      db.Save(song);
    }
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    output.show();
    QVERIFY(QTest::qWaitForWindowExposed(&output));
    form.SongList->setCurrentRow(0);
    form.SelectSongs();
    form.ToService();
    form.SelectSongs();
    form.ToView(form.LiveviewList);
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|0|0|-1|0"));

    // Switched on for this run from the command line, the password from a file.
    QFile passwordFile(Dir.filePath("remote-password"));
    QVERIFY(passwordFile.open(QIODevice::WriteOnly));
    passwordFile.write("Orgel 7\n");
    passwordFile.close();
    const quint16 port = FreePort();
    TRemoteForm remote(&form);
    QVERIFY(remote.StartFromArguments({"halvyn", "--remote-port", QString::number(port), "--remote-password-file",
                                       passwordFile.fileName()}));
    QVERIFY(remote.Server.Running());
    for (const std::string& line : System->LogLines())
      QVERIFY2(line.find("Orgel") == std::string::npos, "the password never reaches the log");

    test::TChromium browser;
    QVERIFY2(browser.Start(), qPrintable(browser.Error));
    const QString base = "http://127.0.0.1:" + QString::number(port);
    const QString phone = browser.Open(base + "/");
    QVERIFY2(!phone.isEmpty(), qPrintable(browser.Error));
    QVERIFY(browser.WaitFor(phone, "!document.getElementById('login').classList.contains('hidden')"));

    // A wrong password is refused.
    browser.Eval(phone, "document.getElementById('password').focus()");
    browser.Type(phone, "orgel 7");
    QVERIFY(browser.Click(phone, "#bLogin"));
    QVERIFY(browser.WaitFor(phone, "document.getElementById('loginError').textContent === 'Falsches Passwort.'"));
    QCOMPARE(browser.Eval(phone, "fetch('/api/state').then(r => r.status)").toInt(), 401);

    // A command without a session: 401, and the live view stays. The picture
    // is taken once the song's transition has come to rest.
    QImage still = output.screen()->grabWindow(output.winId()).toImage();
    for (int i = 0; i < 30; ++i) {
      test::TChromium::Pump(150);
      const QImage now = output.screen()->grabWindow(output.winId()).toImage();
      if (now == still)
        break;
      still = now;
    }
    QCOMPARE(browser.Eval(phone, "fetch('/api/command', {method: 'POST', credentials: 'omit',"
                                 " headers: {'Content-Type': 'application/json'},"
                                 " body: JSON.stringify({command: 'next'})}).then(r => r.status)")
                 .toInt(),
             401);
    test::TChromium::Pump(300);
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|0|0|-1|0"));
    QVERIFY(output.screen()->grabWindow(output.winId()).toImage() == still);

    // After the wait a wrong password costs, the right one logs in.
    test::TChromium::Pump(1100);
    browser.Eval(phone, "document.getElementById('password').focus()");
    browser.Type(phone, "Orgel 7");
    QVERIFY(browser.Click(phone, "#bLogin"));
    QVERIFY2(browser.WaitFor(phone, "!document.getElementById('app').classList.contains('hidden') &&"
                                    " document.getElementById('title').textContent === 'Großer Gott'"),
             qPrintable(browser.Eval(phone, "document.body.innerText").toString()));
    // The session cookie is HttpOnly: no script of the page sees it.
    QCOMPARE(browser.Eval(phone, "document.cookie").toString(), QString());
    QCOMPARE(browser.Eval(phone, "document.querySelectorAll('#service li').length").toInt(), 1);

    const QString stage = browser.Open(base + "/buehne");
    QVERIFY(browser.WaitFor(stage, "document.body.dataset.revision"));
    // Both pages follow the changes over their WebSocket (not by asking again).
    QTRY_COMPARE_WITH_TIMEOUT(remote.Server.Clients(), 2, 5000);
    QCOMPARE(browser.Eval(phone, "document.getElementById('status').textContent").toString(), QString("verbunden"));
    QCOMPARE(browser.Eval(stage, "document.getElementById('title').textContent").toString(), QString("Großer Gott"));

    // "Vor" on the phone: the output window changes, the stage shows the slide.
    const QImage before = output.screen()->grabWindow(output.winId()).toImage();
    QVERIFY(browser.Click(phone, "#bNext"));
    QTRY_VERIFY_WITH_TIMEOUT(output.screen()->grabWindow(output.winId()).toImage() != before, 5000);
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|1|0|2|0"));
    QVERIFY(browser.WaitFor(stage, "document.getElementById('current').textContent === 'erste Zeile\\nzweite Zeile'",
                            3000));
    QCOMPARE(browser.Eval(stage, "document.getElementById('next').textContent").toString(), QString("zweites Bild"));
    QVERIFY(browser.WaitFor(phone, "document.querySelector('#steps li.live') &&"
                                   " document.querySelector('#steps li.live').innerText.includes('erste Zeile')"));
    // The main window's live step list shows the same step as current.
    QCOMPARE(form.LiveviewList->count(), 3);

    // Tapping a step shows it live.
    QVERIFY(browser.Click(phone, "#steps li:nth-child(3)"));
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(System->LiveView->Current()->StateText()),
                              QString("0|2|0|1|0"), 5000);
    QVERIFY(browser.WaitFor(stage, "document.getElementById('current').textContent === 'Refrain'", 3000));

    // The overlay: the live slide as a lower third on a transparent page.
    const QString overlay = browser.Open(base + "/overlay");
    QVERIFY(browser.WaitFor(overlay, "document.getElementById('third').textContent === 'Refrain' &&"
                                     " document.getElementById('third').classList.contains('shown')"));
    QCOMPARE(browser.Eval(overlay, "getComputedStyle(document.body).backgroundColor").toString(),
             QString("rgba(0, 0, 0, 0)"));

    if (const QByteArray folder = qgetenv("HALVYN_SCREENSHOTS"); !folder.isEmpty()) {
      browser.Screenshot(phone, QString::fromUtf8(folder) + "/remote.png");
      browser.Screenshot(stage, QString::fromUtf8(folder) + "/buehne.png");
      browser.Screenshot(overlay, QString::fromUtf8(folder) + "/overlay.png");
    }
    browser.Stop();
    halvyn::CloseDiscardingChanges(form);
  }

  // A password's key derivation runs off the user interface thread: timers
  // (the frame loop) keep running meanwhile. A client that leaves while its
  // login is checked leaves a server that goes on working.
  void aLoginCheckKeepsTheTimersAndSurvivesItsClientLeaving() {
    TAppRemoteHost host;
    TRemoteAuth auth;
    TRemoteServer server(host, auth);
    auth.SetPasswords(HashRemotePassword("pw", 1000), "");
    std::string error;
    QVERIFY(server.Start(0, error, QHostAddress::LocalHost));
    int ticks = 0, ticksDuringCheck = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    int checks = 0;
    std::function<void()> onCheckStarted;
    auth.Verify = [&](const std::string& password, const std::string& stored) {
      ++checks;
      if (onCheckStarted)
        std::exchange(onCheckStarted, nullptr)();
      const int before = ticks;
      const bool ok = WaitOffThread<bool>([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return VerifyRemotePassword(password, stored);
      });
      ticksDuringCheck = ticks - before;
      return ok;
    };
    auto login = [&](QTcpSocket& client) {
      client.connectToHost(QHostAddress::LocalHost, server.Port());
      QVERIFY(client.waitForConnected(3000));
      const QByteArray body = R"({"password":"pw"})";
      client.write("POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                   "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    };
    {
      QTcpSocket leaving;
      bool left = false;
      // Leaves 100 ms into the check (the timer fires inside its wait).
      onCheckStarted = [&] {
        QTimer::singleShot(100, [&] {
          leaving.abort();
          left = true;
        });
      };
      login(leaving);
      QTRY_COMPARE(checks, 1);
      QVERIFY(left);
      QVERIFY2(ticksDuringCheck >= 20, qPrintable(QString::number(ticksDuringCheck) + " ticks in 400 ms"));
    }
    QTcpSocket staying;
    login(staying);
    QTRY_VERIFY_WITH_TIMEOUT(staying.bytesAvailable() > 0 && staying.peek(64).startsWith("HTTP/1.1 200"), 5000);
    QCOMPARE(checks, 2);
  }

  // The window "Fernsteuerung": switched on with a port and a password, the
  // server runs, the settings hold only the password's salted key, and the
  // window shows the address; switched off, nothing listens any more.
  void theSettingsWindowSwitchesTheServerAndKeepsOnlyTheKey() {
    QSettings().remove("Remote");
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TRemoteForm remote(&form);
    QVERIFY(remote.StartFromArguments({"halvyn"}));
    QVERIFY2(!remote.Server.Running(), "off by default");
    bool opened = false;
    form.OpenRemoteSettings = [&] {
      opened = true;
      remote.show();
    };
    auto* button = form.findChild<QWidget*>("bRemoteSettings");
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), QString("Fernsteuerung"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(opened);
    QVERIFY(QTest::qWaitForWindowExposed(&remote));
    QCOMPARE(remote.lbRemoteAddress->text(), QString("ausgeschaltet"));

    auto ok = [&] {
      QTest::mouseClick(remote.findChild<QDialogButtonBox*>("bbRemote")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    };
    const quint16 port = FreePort();
    remote.cbRemoteEnabled->setChecked(true);
    remote.edRemotePort->setValue(port);
    QTest::keyClicks(remote.edRemotePassword, "Orgel 7");
    ok();
    QVERIFY(remote.Server.Running());
    QCOMPARE(remote.Server.Port(), port);
    QVERIFY(!remote.isVisible());
    QSettings settings;
    QVERIFY(settings.value("Remote/Enabled").toBool());
    const QString stored = settings.value("Remote/PasswordHash").toString();
    QVERIFY(stored.startsWith("pbkdf2-sha256$"));
    QVERIFY(VerifyRemotePassword("Orgel 7", stored.toStdString()));
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(!file.readAll().contains("Orgel"), "the password is nowhere in the settings file");

    remote.show();
    QVERIFY(remote.edRemotePassword->text().isEmpty());
    QCOMPARE(remote.edRemotePassword->placeholderText(), QString("unverändert"));
    QVERIFY(remote.lbRemoteAddress->text().contains(":" + QString::number(port) + "/buehne"));
    remote.cbRemoteEnabled->setChecked(false);
    ok();
    QVERIFY(!remote.Server.Running());
    QTcpServer again;
    QVERIFY2(again.listen(QHostAddress::Any, port), "the port is free again");
    QVERIFY2(QSettings().value("Remote/PasswordHash").toString() == stored, "switching off keeps the password");
    halvyn::CloseDiscardingChanges(form);
  }
};

QTEST_MAIN(RemoteBrowserTest)
#include "test_remote_browser.moc"


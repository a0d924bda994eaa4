// The end the operating system asks for, tried on the program itself: a
// SIGTERM (logout, shutdown) ends it as closing its window does. It exits
// normally, the main window's layout is stored, and with nothing unsaved no
// recovery file is left to report a crash at the next start.
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TerminationTest : public QObject {
  Q_OBJECT

private slots:
  void aSigtermEndsTheProgramAsClosingItsWindowDoes() {
    QTemporaryDir library, config;
    QVERIFY(library.isValid() && config.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(HALVYN_PROGRAM, {"--library", library.path()});
    QVERIFY(program.waitForStarted());
    // The recovery file is written as soon as the main window has started.
    const QString recovery = library.filePath("DB.recovery.json");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recovery), 30000);

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QVERIFY2(!QFile::exists(recovery), "nothing was unsaved: no restore after a crash at the next start");
    QSettings settings(config.filePath("Halvyn/Halvyn.conf"), QSettings::IniFormat);
    QVERIFY(settings.value("MainForm/rect").toRect().isValid());
    QVERIFY(!settings.value("MainForm/column/Col1").toStringList().isEmpty());
  }
};

QTEST_MAIN(TerminationTest)
#include "test_termination.moc"

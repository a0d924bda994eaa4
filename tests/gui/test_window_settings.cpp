// Windows open at a size where every caption is whole, and come back after
// a restart as the operator left them: the main window's geometry, its
// splitters and which tab panel sits in which column, and the editors' sizes.
// The settings go to a file of the test's own, never to the library.
#include <QDir>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiSupport.h"
#include "WindowFit.h"
#include "app/USystem.h"
#include "platform/Dialogs.h"
#include "ui/DockColumn.h"
#include "ui/FrmEditSong.h"
#include "ui/FrmEditTheme.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/FrmSelectMedia.h"
#include "ui/WindowSettings.h"

using namespace halvyn;

class WindowSettingsTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  TTestFolder Folder;

  QString SettingsFile() const { return Dir.filePath("Halvyn.conf"); }

private slots:
  void init() {
    QVERIFY(Folder.Enter(Dir.path()));
    QFile::remove(SettingsFile());
  }
  void cleanup() {
    CloseWindowSettings();
    Folder.Leave();
  }

  void editorsOpenWithEveryCaptionWhole() {
    System = new TSystem("DB.db");
    System->Start();
    {
      TSongForm songs;
      songs.OpenNewSong();
      QVERIFY(QTest::qWaitForWindowExposed(&songs));
      QCOMPARE(CutCaptions(&songs).join(" | "), QString());


      TSelectMediaForm picker;
      TThemeForm designs;
      designs.MediaPicker = &picker;
      designs.OpenNewTheme();
      designs.show();
      QVERIFY(QTest::qWaitForWindowExposed(&designs));
      QCOMPARE(CutCaptions(&designs).join(" | "), QString());

    }
    delete System;
    System = nullptr;
  }

  // The operator arranges the main window and the editors; after a restart
  // everything is where it was. Without open settings nothing is kept.
  void aRestartRestoresGeometryColumnsAndEditorSizes() {
    OpenWindowSettings(SettingsFile());
    QRect mainGeometry;
    QList<int> splitterSizes;
    QSize songSize, designSize;
    {
      TOutputForm output;
      TMainForm form(&output);
      QVERIFY(!form.GeometryRestored);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      form.setGeometry(120, 90, 1300, 800);
      QTRY_COMPARE(form.geometry().size(), QSize(1300, 800));
      // The design panel moves to the column under the songs, and the
      // splitter between the library and the views moves.
      QWidget* designs = form.findChild<QWidget*>("tabThemes");
      TDockColumn::DockPanel(designs, form.Cols[3]);
      auto* central = form.findChild<QSplitter*>("Split2");
      central->setSizes({500, 300, 480});
      splitterSizes = central->sizes();
      mainGeometry = form.geometry();
      {
        TSongForm songs;
        songs.OpenNewSong();
        QVERIFY(QTest::qWaitForWindowExposed(&songs));
        songs.resize(songs.size() + QSize(60, 40));
        QTRY_VERIFY(songs.size() != QSize());
        songSize = songs.size();
        songs.close();

        TSelectMediaForm picker;
        TThemeForm designEditor;
        designEditor.MediaPicker = &picker;
        designEditor.OpenNewTheme();
        designEditor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designEditor));
        designEditor.resize(designEditor.size() + QSize(0, 50));
        designSize = designEditor.size();
        designEditor.close();
      }
      halvyn::CloseDiscardingChanges(form);
    }
    QVERIFY(QFile::exists(SettingsFile()));
    QFile library("DB.db");
    QVERIFY(library.open(QIODevice::ReadOnly));
    QVERIFY2(!library.readAll().contains("geometry"), "settings never go into the library");

    TOutputForm output;
    TMainForm form(&output);
    QVERIFY(form.GeometryRestored);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.geometry(), mainGeometry);
    QWidget* designs = form.findChild<QWidget*>("tabThemes");
    QCOMPARE(form.Cols[3]->indexOf(designs) >= 0, true);
    QCOMPARE(form.Cols[3]->currentWidget(), designs);
    QCOMPARE(form.Cols[2]->indexOf(designs), -1);
    QCOMPARE(form.findChild<QSplitter*>("Split2")->sizes(), splitterSizes);
    {
      TSongForm songs;
      QCOMPARE(songs.size(), songSize);
      TSelectMediaForm picker;
      TThemeForm designEditor;
      QCOMPARE(designEditor.size(), designSize);
    }
    halvyn::CloseDiscardingChanges(form);

    // Closed settings: a new window starts fresh.
    CloseWindowSettings();
    TOutputForm output2;
    TMainForm fresh(&output2);
    QVERIFY(!fresh.GeometryRestored);
    QVERIFY(fresh.Cols[2]->indexOf(fresh.findChild<QWidget*>("tabThemes")) >= 0);
    halvyn::CloseDiscardingChanges(fresh);
  }

  // A geometry stored for a screen that is gone does not take the window
  // off every screen.
  void aGeometryOffEveryScreenIsNotRestored() {
    OpenWindowSettings(SettingsFile());
    {
      QWidget window;
      window.setObjectName("Probe");
      window.setGeometry(5000, 4000, 300, 200);
      SaveWindowGeometry(&window);
    }
    QWidget window;
    window.setObjectName("Probe");
    window.setGeometry(100, 100, 300, 200);
    RestoreWindowGeometry(&window);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.intersected(window.geometry()).width() >= 40, qPrintable(QString("%1,%2").arg(window.x()).arg(window.y())));
  }
};

QTEST_MAIN(WindowSettingsTest)
#include "test_window_settings.moc"


// The windows over a library with faults: a design tile whose GUID the cache
// holds as a font style, and the design editor's and the font panel's OK on a
// library that may not be written (each must say so and keep the change).
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "GuiSupport.h"
#include "app/USystem.h"
#include "content/UFont.h"
#include "content/UTheme.h"
#include "platform/Dialogs.h"
#include "ui/FrmEditTheme.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/LibraryList.h"
#include "ui/Tiles.h"

using namespace halvyn;

namespace {

// Records each message. Confirm answers every question yes, so the question asked when another
// font style is chosen over unsaved changes leads to a retry.
class TRecordedMessages : public TMessageHandler {
public:
  void ShowMessage(const std::string& text) override { Messages << QString::fromStdString(text); }
  bool Confirm(const std::string&, const std::string&) override { return true; }
  QStringList Messages;
};

} // namespace

class LibraryFaultsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> Dir;
  QString Previous;
  TRecordedMessages Messages;

private slots:
  // Runs before each test function and each data row, so every run gets a new empty temporary
  // working folder and a cleared message record.
  void init() {
    Dir = std::make_unique<QTemporaryDir>();
    Previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Dir->path()));
    Messages.Messages.clear();
    SetMessageHandler(&Messages);
  }
  // Undoes init in reverse: the handler is unhooked, the working folder restored, then the
  // temporary directory and its files deleted.
  void cleanup() {
    SetMessageHandler(nullptr);
    QDir::setCurrent(Previous);
    Dir.reset();
  }

  void aDesignTileWhoseGUIDIsAFontStyleShowsAsUnreadable() {
    TSystem system("DB.db");
    // The global System points at this stack object and is cleared at the end of the test, before
    // the object goes out of scope.
    System = &system;
    system.Start();
    // A font style and a design row under the same GUID.
    TRef<TFont> font(new TFont);
    font->Name = "Doppelt";
    QVERIFY(system.Database->Save(font.Get()));
    TRef<TTheme> design(new TTheme);
    design->Name = "Doppelt";
    QVERIFY(system.Database->Save(design.Get()));
    // The design's row is moved onto the font's GUID, so one GUID now names two rows of different
    // kinds.
    system.Database->Exec("UPDATE Items SET GUID=" + std::to_string(font->GUID) +
                          " WHERE GUID=" + std::to_string(design->GUID) + ";");
    const int64_t guid = font->GUID;
    // The design object is released, so the font style is the only object under that GUID that
    // this test still holds.
    design.Set(nullptr);

    TLibraryList list;
    list.setObjectName("ThemeList");
    list.setFrameShape(QFrame::NoFrame);
    list.setItemDelegate(new TThemeTileDelegate(&list));
    TSearchList entries;
    // The single entry refers to the item only by the shared GUID.
    entries.push_back({"Doppelt", std::make_unique<TDBRef>(nullptr, guid)});
    list.FillList(std::move(entries));
    list.resize(400, 300);
    // Counted before the list is shown, so the comparison below covers only what showing and
    // painting the tile logged.
    const size_t linesBefore = system.LogLines().size();
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    ThemeThumbsizeChange(&list, 2);
    QApplication::processEvents();

    QImage shot;
    // Three grabs repaint the viewport three times; only the last picture is checked.
    for (int repaint = 0; repaint < 3; ++repaint)
      shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect tile = list.visualItemRect(list.item(0));
    // A point inside the tile must be the plain grey of a tile that cannot be read.
    QCOMPARE(QColor(shot.pixel(tile.x() + 6, tile.y() + 21)), QColor(128, 128, 128));
    QCOMPARE(system.LogLines().size(), linesBefore + 1); // once, not once per repaint
    QVERIFY(QString::fromStdString(system.LogLines().back()).contains(QString::number(guid)));
    QCOMPARE(font->Name, std::string("Doppelt")); // the style itself is untouched
    // Load still returns the very font object held here, so the failed design lookup left the
    // cached style in place.
    QCOMPARE(TFont::Load(*system.Database, guid), font.Get());
    list.close();
    System = nullptr;
  }

  void theDesignEditorsOKOnAReadOnlyLibrarySaysSoAndKeepsTheInput_data() {
    QTest::addColumn<bool>("newDesign");
    QTest::newRow("the default design") << false;
    QTest::newRow("a new design") << true;
  }
  void theDesignEditorsOKOnAReadOnlyLibrarySaysSoAndKeepsTheInput() {
    QFETCH(bool, newDesign);
    // Created on the heap so it can be deleted before the stored result is read back below through
    // a separate TDatabase.
    System = new TSystem("DB.db");
    System->Start();
    {
      TThemeForm form;
      int saved = 0;
      form.OnThemeSaved = [&] { ++saved; };
      if (newDesign)
        form.OpenNewTheme();
      else
        form.OpenTheme(System->Design.As<TTheme>());
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      auto* name = form.findChild<QLineEdit*>("edName");
      auto* ok = form.findChild<QPushButton*>("bApply");
      QVERIFY(name && ok);
      name->setText("Festlich");

      System->Database->Exec("PRAGMA query_only=1;");
      QTest::mouseClick(ok, Qt::LeftButton);
      QCOMPARE(Messages.Messages.size(), 1);
      QVERIFY2(Messages.Messages[0].startsWith("Das Design konnte nicht gespeichert werden."),
               qPrintable(Messages.Messages[0]));
      // The refused save leaves the form open with the typed name and does not fire OnThemeSaved.
      QVERIFY(form.isVisible());
      QCOMPARE(name->text(), QString("Festlich"));
      QCOMPARE(saved, 0);

      System->Database->Exec("PRAGMA query_only=0;");
      // With writes allowed again, the same click saves: no new message appears, the form hides,
      // and the callback fires once.
      QTest::mouseClick(ok, Qt::LeftButton);
      QCOMPARE(Messages.Messages.size(), 1);
      QVERIFY(!form.isVisible());
      QCOMPARE(saved, 1);
    }
    delete System;
    System = nullptr;
    TDatabase stored("DB.db");
    const auto rows = stored.FindAllByName("Festlich", "TTheme");
    QVERIFY(rows);
    QCOMPARE(rows->size(), size_t(1)); // OK again stored the same design, not a second one
  }

  void theFontPanelsOKOnAReadOnlyLibrarySaysSoAndKeepsTheChange() {
    // Declared outside the block so the style's GUID is still known after the windows are
    // destroyed.
    int64_t guid = 0;
    {
      TOutputForm output;
      TMainForm form(&output);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      const int normal = RowOf(form.FontList, "Standard normal");
      QVERIFY(normal >= 0);
      form.FontList->setCurrentRow(normal);
      form.FontSelect();
      guid = form.FontList->Ref(normal)->GUID;
      form.tbFontSize->setValue(90);

      System->Database->Exec("PRAGMA query_only=1;");
      // With writes refused, the panel reports once and keeps both its changed flag and the slider
      // value.
      form.bFontEditFinished->click();
      QCOMPARE(Messages.Messages.size(), 1);
      QVERIFY2(Messages.Messages[0].startsWith("Die Schriftart konnte nicht gespeichert werden."),
               qPrintable(Messages.Messages[0]));
      QVERIFY(form.FontChanged);
      QCOMPARE(form.tbFontSize->value(), 90);
      // Choosing another style first asks; Yes tries again, and the panel
      // stays on the changed style while the library still refuses.
      form.FontList->setCurrentRow(RowOf(form.FontList, "Standard klein"));
      // Choosing another row with unsaved changes asks first. The handler says yes, the retry
      // fails again and adds the second message.
      form.FontSelect();
      QCOMPARE(Messages.Messages.size(), 2);
      QCOMPARE(form.tbFontSize->value(), 90);

      System->Database->Exec("PRAGMA query_only=0;");
      form.bFontEditFinished->click();
      QCOMPARE(Messages.Messages.size(), 2);
      QVERIFY(!form.FontChanged);
      halvyn::CloseDiscardingChanges(form);
    }
    // Read back through a new connection after the windows are gone, the style under that GUID
    // must have size 90.
    TDatabase stored("DB.db");
    TRef<TFont> font(TFont::Load(stored, guid));
    QVERIFY(font);
    QCOMPARE(font->Size, 90);
  }
};

QTEST_MAIN(LibraryFaultsTest)
#include "test_library_faults.moc"


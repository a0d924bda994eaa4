// The media tab of the main window: importing by the dialog and by dropping
// files on the media list, sending a PDF live and stepping it with Page Down,
// and removing a medium after the question.
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include "GuiSupport.h"
#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UMediaItem.h"
#include "platform/qt/QtPlatform.h"
#include "ui/FrmMain.h"
#include "ui/FrmOutput.h"
#include "ui/LibraryList.h"
#include "ui/MediaTab.h"

using namespace halvyn;

namespace {
int RowOf(QListWidget* list, const QString& text) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == text)
      return i;
  return -1;
}

void Press(QWidget* form, const char* name) {
  auto* button = form->findChild<QToolButton*>(name);
  QVERIFY2(button, name);
  QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

class MediaTabTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  QString Previous;
  TQtMessageHandler Messages;

  QString MakePicture(const QString& name, QColor colour) {
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = Dir.filePath("outside/" + name);
    QDir().mkpath(Dir.filePath("outside"));
    image.save(path);
    return path;
  }
  QString MakePdf(const QString& name, int pages) {
    const QString path = Dir.filePath("outside/" + name);
    QDir().mkpath(Dir.filePath("outside"));
    QPdfWriter writer(path);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
      if (i > 0)
        writer.newPage();
      painter.drawText(100, 100, QString("Folie %1").arg(i + 1));
    }
    return path;
  }

private slots:
  void init() {
    Previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Dir.path()));
    QFile::remove("DB.db");
    SetMessageHandler(&Messages);
  }
  void cleanup() {
    SetMessageHandler(nullptr);
    QDir::setCurrent(Previous);
  }

  void importByDialogAndDropThenShowAPdfLive() {
    const QString picture = MakePicture("Ankündigung.png", Qt::red);
    const QString pdf = MakePdf("Predigt.pdf", 3);
    const QString dropped = MakePicture("Kollekte.png", Qt::blue);
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int before = form.MediaList->count();

    MediaFileChooser() = [&](QWidget*) { return QStringList{picture, pdf}; };
    Press(&form, "MediaImport");
    QCOMPARE(form.MediaList->count(), before + 2);
    QVERIFY(QFile::exists("Media/Ankündigung.png"));
    QVERIFY(QFile::exists("Media/Predigt.pdf"));

    // Files dropped from a file manager on the list are imported too.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    QWidget* viewport = form.MediaList->viewport();
    const QPoint at = viewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(form.MediaList->count(), before + 3);
    QVERIFY(QFile::exists("Media/Kollekte.png"));

    // The PDF live: one step per page, Page Down steps it.
    form.MediaList->setCurrentRow(RowOf(form.MediaList, "Predigt.pdf"));
    Press(&form, "MediaToLiveview");
    TItemControl* live = System->LiveView->Current();
    QVERIFY(live);
    QVERIFY(dynamic_cast<TMediaItem*>(live->GetItem()));
    QCOMPARE(form.LiveviewList->count(), 3);
    QCOMPARE(QString::fromStdString(live->StateText()), QString("0|1|0|0|0"));
    QTest::keyClick(form.MediaList, Qt::Key_PageDown);
    QCOMPARE(QString::fromStdString(System->LiveView->Current()->StateText()), QString("0|2|0|0|0"));

    // The picture to the service: an entry named after it.
    form.MediaList->setCurrentRow(RowOf(form.MediaList, "Ankündigung.png"));
    Press(&form, "MediaAdd");
    QCOMPARE(form.ServiceList->count(), 1);
    QCOMPARE(form.ServiceList->item(0)->text(), QString("Ankündigung.png"));

    // Removing asks, then the medium leaves the list and the folder.
    form.MediaList->clearSelection();
    form.MediaList->setCurrentRow(RowOf(form.MediaList, "Kollekte.png"));
    TBoxAnswer answer;
    answer.Press("Yes");
    Press(&form, "MediaDelete");
    QCOMPARE(answer.Caption, QString("Bestätigung"));
    QCOMPARE(answer.Text, QString("Wollen Sie die 1 ausgewählten Medien\r\nwirklich entfernen?"));
    QCOMPARE(RowOf(form.MediaList, "Kollekte.png"), -1);
    QVERIFY(!QFile::exists("Media/Kollekte.png"));
    form.close();
  }
};

QTEST_MAIN(MediaTabTest)
#include "test_media_tab.moc"

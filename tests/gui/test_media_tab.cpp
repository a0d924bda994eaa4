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
#include "content/UVideoPlayback.h"

#include <QCheckBox>
#include <QSlider>

#include <cstdlib>

using namespace halvyn;

namespace {
void Press(QWidget* form, const char* name) {
  auto* button = form->findChild<QToolButton*>(name);
  QVERIFY2(button, name);
  QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

class MediaTabTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  TTestFolder Folder;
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
    QVERIFY(Folder.Enter(Dir.path()));
    SetMessageHandler(&Messages);
  }
  void cleanup() {
    SetMessageHandler(nullptr);
    Folder.Leave();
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
    // Until a video, a PDF, an installed Bible or sound is needed, their
    // large libraries stay out of memory.
    for (const char* library : {"libavcodec", "libpoppler", "libsword", "libQt6Multimedia"})
      QVERIFY2(!LibraryMapped(library), library);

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
    QVERIFY(LibraryMapped("libpoppler"));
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
    answer.Press("Ja");
    Press(&form, "MediaDelete");
    QCOMPARE(answer.Caption, QString("Bestätigung"));
    QCOMPARE(answer.Text, QString("Wollen Sie die 1 ausgewählten Medien\r\nwirklich entfernen?"));
    QCOMPARE(RowOf(form.MediaList, "Kollekte.png"), -1);
    QVERIFY(!QFile::exists("Media/Kollekte.png"));
    CloseDiscardingChanges(form);
  }

  void theLiveAreaPausesSeeksAndLoopsAVideo() {
    if (std::system("ffmpeg -hide_banner -version > /dev/null 2>&1") != 0)
      QSKIP("the ffmpeg command makes the video");
    QDir().mkpath(Dir.filePath("outside"));
    const QString clip = Dir.filePath("outside/Clip.mp4");
    const QString command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=s=160x90:r=25:d=3 "
                            "-f lavfi -i sine=duration=3 -c:v mpeg4 -c:a aac '" + clip + "'";
    QCOMPARE(std::system(command.toUtf8().constData()), 0);
    TOutputForm output;
    TMainForm form(&output);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    MediaFileChooser() = [&](QWidget*) { return QStringList{clip}; };
    Press(&form, "MediaImport");
    form.MediaList->setCurrentRow(RowOf(form.MediaList, "Clip.mp4"));
    Press(&form, "MediaToLiveview");
    TVideoPlayback* playback = PlaybackOf(System->LiveView->Current(), false);
    QVERIFY(playback);
    QVERIFY(playback->IsPlaying());
    QVERIFY(playback->IsLive());

    auto* play = form.findChild<QToolButton*>("bVideoPlay");
    auto* position = form.findChild<QSlider*>("tbVideoPosition");
    auto* loop = form.findChild<QCheckBox*>("cbVideoLoop");
    QVERIFY(play && position && loop);
    QTRY_VERIFY(play->isEnabled());
    QTRY_VERIFY(playback->CurrentTime() > 0.5);
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(!playback->IsPlaying());
    QCOMPARE(play->text(), QString("Abspielen"));
    // Home on the position goes back to the start, and the clock stands there.
    position->setFocus();
    QTest::keyClick(position, Qt::Key_Home);
    QTRY_VERIFY(playback->CurrentTime() < 0.2);
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(playback->IsPlaying());

    // "Wiederholen" is the entry's choice: the item keeps it.
    QTest::mouseClick(loop, Qt::LeftButton);
    auto* item = dynamic_cast<TMediaItem*>(System->LiveView->Current()->GetItem());
    QVERIFY(item && item->Loop);
    QTRY_VERIFY_WITH_TIMEOUT(playback->CurrentTime() > 2.5, 6000);
    QTRY_VERIFY_WITH_TIMEOUT(playback->CurrentTime() < 1.0 && playback->IsPlaying(), 6000); // started again
    QVERIFY(!playback->Ended);

    // Page Down pauses it in place: no new step, no transition.
    const double changed = System->LiveView->ChangeTime;
    QTest::keyClick(form.MediaList, Qt::Key_PageDown);
    QVERIFY(!playback->IsPlaying());
    QCOMPARE(System->LiveView->ChangeTime, changed);
    CloseDiscardingChanges(form);
  }
};

QTEST_MAIN(MediaTabTest)
#include "test_media_tab.moc"

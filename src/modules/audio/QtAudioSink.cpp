// The audio module: the default sound output over QAudioSink in push mode.
// The sink's own buffer holds about a fifth of a second; what does not fit
// stays with the player.
#include "platform/AudioOutput.h"
#include "platform/Modules.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>

namespace halvyn::audio {
namespace {

// At 48000 samples per second and 2 channels this gives 48000 * 200 / 1000 * 4 = 38400 bytes of
// sink buffer.
constexpr int BUFFER_MS = 200;

class TQtAudioSink : public TAudioSink {
public:
  ~TQtAudioSink() override { Stop(); }

  bool Start(int samplesPerSecond, int channels) override {
    // Start may be called again; any earlier sink is torn down first.
    Stop();
    // There is no sound output without an application object.
    if (!QCoreApplication::instance())
      return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
      return false;
    QAudioFormat format;
    format.setSampleRate(samplesPerSecond);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
      return false;
    // Samples are 16-bit, so a frame takes two bytes per channel.
    FBytesPerFrame = 2 * channels;
    FSink = std::make_unique<QAudioSink>(device, format);
    FSink->setBufferSize(samplesPerSecond * BUFFER_MS / 1000 * FBytesPerFrame);
    // Push mode: the returned device is what Write feeds.
    FDevice = FSink->start();
    if (!FDevice || FSink->error() != QAudio::NoError) {
      Stop();
      return false;
    }
    return true;
  }

  int64_t Write(const int16_t* samples, int64_t frames) override {
    if (!FDevice || frames <= 0)
      return 0;
    // Writes no more than the sink has room for, so the caller keeps the rest. The result counts
    // whole frames.
    const int64_t take = std::min(frames, FreeFrames());
    if (take <= 0)
      return 0;
    const qint64 written = FDevice->write(reinterpret_cast<const char*>(samples), take * FBytesPerFrame);
    return written > 0 ? written / FBytesPerFrame : 0;
  }

  int64_t QueuedFrames() const override {
    if (!FSink)
      return 0;
    // Queued bytes are the buffer size minus the free bytes, clamped at zero.
    return std::max<int64_t>(0, FSink->bufferSize() - FSink->bytesFree()) / FBytesPerFrame;
  }

  int64_t FreeFrames() const override { return FSink ? FSink->bytesFree() / FBytesPerFrame : 0; }

  void Pause(bool paused) override {
    if (!FSink)
      return;
    if (paused)
      FSink->suspend();
    else
      FSink->resume();
  }

  void Stop() override {
    if (FSink)
      FSink->stop();
    // The device belongs to the sink and goes away with it, so the pointer is cleared along with
    // the reset.
    FDevice = nullptr;
    FSink.reset();
  }

private:
  std::unique_ptr<QAudioSink> FSink;
  QIODevice* FDevice = nullptr; // owned by the sink
  int FBytesPerFrame = 4;
};

} // namespace
} // namespace halvyn::audio

HALVYN_MODULE_ENTRY {
  static const halvyn::audio::TModule table{
      [] { return std::unique_ptr<halvyn::TAudioSink>(new halvyn::audio::TQtAudioSink()); }};
  return &table;
}

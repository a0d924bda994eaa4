// Sound output: interleaved signed 16-bit samples pushed to the system's
// default output device through Qt Multimedia (in the audio module, see
// Modules.h). Decoding stays with the video decoder; this layer only queues
// samples and says how many are still waiting to be heard, which the player
// uses to keep sound and picture together.
//
// Contract:
// - One thread (the user interface thread) uses a sink.
// - Counts are in sample frames (one sample per channel).
// - A sink that cannot open a device answers false from Start; the player
//   then plays silently. Tests install a factory of their own sinks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace halvyn {

class TAudioSink {
public:
  virtual ~TAudioSink() = default;
  // Opens the output for that format; false when there is none.
  virtual bool Start(int samplesPerSecond, int channels) = 0;
  // Takes up to frames sample frames and answers how many it took.
  virtual int64_t Write(const int16_t* samples, int64_t frames) = 0;
  // Sample frames written and not yet heard.
  virtual int64_t QueuedFrames() const = 0;
  // Sample frames the output takes now without waiting.
  virtual int64_t FreeFrames() const = 0;
  // Holds (true) or resumes (false) the sound; queued samples stay.
  virtual void Pause(bool paused) = 0;
  // Ends the output and drops what is queued.
  virtual void Stop() = 0;
};

using TAudioSinkFactory = std::function<std::unique_ptr<TAudioSink>()>;

// Installs the factory used from now on (nullptr: the default device) and
// answers the one before.
TAudioSinkFactory SetAudioSinkFactory(TAudioSinkFactory factory);
// A new sink from the installed factory, or over the default device;
// nullptr when the audio module cannot be loaded.
std::unique_ptr<TAudioSink> CreateAudioSink();

namespace audio {
// What the audio module (halvyn-audio.so, over Qt Multimedia) gives.
struct TModule {
  std::unique_ptr<TAudioSink> (*CreateSink)();
};
} // namespace audio

} // namespace halvyn

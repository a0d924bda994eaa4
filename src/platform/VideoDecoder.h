// The video decoder: demultiplexes a media file held in memory and decodes
// its streams, frame by frame, into 8-bit blue-green-red pictures. FFmpeg
// does the work, in the video module (see Modules.h), loaded with the first
// instance; this layer gives the rest of the program a small, fixed set of
// operations and hides every FFmpeg type. Without the module no file opens.
//
// Contract:
// - A TVideoInstance is one file. It reads the file only through the caller's
//   read and seek callbacks, which must stay usable until Close (or the
//   instance's destruction). Open answers whether the file could be opened;
//   a failed instance can still be closed and destroyed.
// - A TVideoDecoder decodes one stream of an opened instance. Free decoders
//   before closing their instance; a decoder that outlives it is harmless
//   (Seek answers false) but cannot seek any more.
// - A TVideoPackage is one demultiplexed piece of one stream. It owns its
//   bytes and may outlive the instance.
// - Times: a time code is in seconds from the start of the file (the earliest
//   stream start, so an MPEG transport stream starts at 0 too); a seek target
//   and the file's duration are in milliseconds.
// - A video decoder's frame buffer is Width x Height pixels of 3 bytes each
//   in the order blue, green, red, rows top to bottom, no padding between
//   rows (stride = 3 x Width bytes). The size is fixed when the decoder is
//   created; a later frame of another size is scaled to it.
// - Not thread-safe: one thread uses an instance and its decoders at a time.
//   Decoding itself may run on FFmpeg's worker threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace halvyn {

namespace video {
class IPackage;
class IDecoder;
class IInstance;
} // namespace video

// Fills buffer with up to count bytes from the current position of the file
// and answers how many it gave: 0 at the end, negative on a read error.
using TVideoReadCallback = std::function<int64_t(uint8_t* buffer, int64_t count)>;
// Moves the file's position and answers the new position, or -1 when it
// cannot. whence: 0 from the start, 1 from the current position, 2 from the
// end (offset usually <= 0). Any other whence must answer -1.
using TVideoSeekCallback = std::function<int64_t(int64_t offset, int whence)>;

// Stream types. Every negative value means "not for us": skip the stream.
constexpr int STREAM_TYPE_VIDEO = 0;
constexpr int STREAM_TYPE_AUDIO = 1;
constexpr int STREAM_TYPE_UNKNOWN = -1;

// The frame rate used when a video stream states none.
constexpr double DEFAULT_FRAMES_PER_SECOND = 25.0;

struct TVideoStreamInfo {
  // STREAM_TYPE_VIDEO, STREAM_TYPE_AUDIO, or negative for anything else
  // (subtitles, data, a cover picture, a stream no decoder here knows, a
  // video whose picture size is unknown or above 8192 pixels a side or
  // 8192 x 4608 pixels in all).
  int StreamType = STREAM_TYPE_UNKNOWN;

  // Video streams only, else 0.
  int FrameWidth = 0;  // pixels
  int FrameHeight = 0; // pixels
  // Frames per second of the stream: its average frame rate, else its base
  // frame rate, else DEFAULT_FRAMES_PER_SECOND (a stated rate below 0.1 or
  // above 1000 counts as none). Always > 0 for a video stream.
  double FramesPerSecond = 0;
  // Seconds one frame is shown: exactly 1 / FramesPerSecond (0.04 at 25
  // fps). This is the field a video medium takes as the duration of one
  // frame; its frame rate is 1 / FrameDuration.
  double FrameDuration = 0;

  // Audio streams only, else 0.
  int SamplesPerSecond = 0;
  int ChannelCount = 0;
};

class TVideoDecoder;

// One demultiplexed package. At the end of the file the instance also hands
// out empty packages that let a decoder give up the frames it still holds
// back (decoders with look-ahead keep a few); decode them like any other.
class TVideoPackage {
public:
  ~TVideoPackage();
  TVideoPackage(const TVideoPackage&) = delete;
  TVideoPackage& operator=(const TVideoPackage&) = delete;

  // The index of the stream the package belongs to.
  int StreamIndex() const { return Stream; }
  // Bytes of payload; 0 for the packages at the end of the file.
  size_t Size() const;

private:
  friend class TVideoInstance;
  friend class TVideoDecoder;
  explicit TVideoPackage(std::unique_ptr<video::IPackage> impl);
  int Stream;
  std::unique_ptr<video::IPackage> Impl;
};

class TVideoInstance {
public:
  TVideoInstance();
  ~TVideoInstance(); // closes when still open
  TVideoInstance(const TVideoInstance&) = delete;
  TVideoInstance& operator=(const TVideoInstance&) = delete;

  // Recognises the container from the first bytes (the read position is
  // expected at the file's start) and reads the stream headers. Answers
  // Opened(). An empty seek callback means the file cannot seek. Opening an
  // opened instance closes it first.
  bool Open(TVideoReadCallback read, TVideoSeekCallback seek);
  // True once Open succeeded and until Close: the container was recognised
  // and has at least one stream.
  bool Opened() const;
  // Forgets the file. Decoders still alive stop being able to seek.
  void Close();

  // 0 when not opened.
  int StreamCount() const;
  // The file's length in milliseconds; 0 when not opened or not known.
  int64_t DurationMs() const;

  // Answers false (and leaves info as it was) for an index outside
  // 0 .. StreamCount() - 1.
  bool GetStreamInfo(int streamIndex, TVideoStreamInfo& info) const;

  // A decoder for a video or audio stream, or nullptr when the index is out
  // of range, the stream is of another type, or no decoder here handles it.
  std::unique_ptr<TVideoDecoder> CreateDecoder(int streamIndex);

  // The next package of any stream, in file order. At the end of the file,
  // each open decoder still holding frames gets empty packages until it is
  // empty (a decoder whose package is not decoded is given up); after that
  // the answer is nullptr. Also nullptr when not opened.
  std::unique_ptr<TVideoPackage> ReadPackage();

private:
  std::unique_ptr<video::IInstance> Impl; // nullptr without the video module
};

class TVideoDecoder {
public:
  ~TVideoDecoder();
  TVideoDecoder(const TVideoDecoder&) = delete;
  TVideoDecoder& operator=(const TVideoDecoder&) = delete;

  int StreamIndex() const;
  const TVideoStreamInfo& Info() const;
  // The frame buffer's size in pixels (video only; 0 for audio): the size the
  // stream announced when the decoder was created, which is the size of its
  // first frame.
  int Width() const;
  int Height() const;

  // Feeds one package of this decoder's stream and answers 1 when it
  // completed a frame (video: now in FrameBuffer; audio: samples, which are
  // dropped), else 0: no frame yet, a package of another stream, or a broken
  // package (the buffer keeps the last good frame). When one package
  // completes several frames, the buffer and time code show the last.
  int Decode(const TVideoPackage& package);

  // Seconds from the file's start of the last decoded frame. Right after
  // creation or a Seek it is the seek target (0 after creation) until a
  // frame arrives; decoding forward from a seek may first give frames a
  // little before the target.
  double TimeCode() const;

  // The last decoded frame: Width() * Height() * 3 bytes, see the contract
  // at the top. All zero (black) before the first frame. Stays at the same
  // address as long as the decoder lives. No buffer (nullptr, size 0) for
  // audio.
  const uint8_t* FrameBuffer() const;
  size_t FrameBufferSize() const;

  // Audio only: from now on every decoded frame of sound is also converted
  // to interleaved signed 16-bit samples at samplesPerSecond with channels
  // channels (1 or 2; other layouts are mixed down) and kept until taken.
  // Without this call sound is decoded and dropped.
  void SetSampleFormat(int samplesPerSecond, int channels);
  // Appends the samples decoded since the last call to out (interleaved,
  // channels values per sample frame) and answers the time in seconds from
  // the file's start of the first of them; -1 when there were none. A seek
  // drops samples not yet taken.
  double TakeSamples(std::vector<int16_t>& out);

  // Moves the whole instance (every stream) to the key frame at or before
  // targetMs milliseconds from the file's start, and empties every decoder
  // of the instance (their time codes become the target), so that decoding
  // forward reaches the target. A target beyond the end lands on the last
  // key frame. Answers false, changing nothing, when the file cannot seek
  // (no seek callback, or a container that cannot).
  bool Seek(int64_t targetMs);

private:
  friend class TVideoInstance;
  explicit TVideoDecoder(std::unique_ptr<video::IDecoder> impl);
  std::unique_ptr<video::IDecoder> Impl;
};

} // namespace halvyn

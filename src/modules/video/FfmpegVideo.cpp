// The video module: the video decoder over FFmpeg. The instance owns the
// demultiplexer and its I/O context; decoders own their codec and the scaler
// that turns pictures into blue-green-red. The instance keeps a list of its
// live decoders so that a seek on one empties all of them and the end of the
// file can drain them.
#include "platform/Modules.h"
#include "platform/VideoModule.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace halvyn::video {
namespace {

constexpr int IO_BUFFER_SIZE = 64 * 1024;
// FFmpeg's AV_TIME_BASE_Q is a C compound literal, which C++ lacks.
constexpr AVRational MICROSECONDS{1, AV_TIME_BASE};
// Larger pictures are refused: a damaged header must not make us allocate
// gigabytes. 8K UHD (7680 x 4320) still fits.
constexpr int MAX_SIDE = 8192;
constexpr int64_t MAX_AREA = 8192LL * 4608;
// Demultiplexer errors in a row before the rest of the file counts as gone.
constexpr int MAX_READ_FAILURES = 16;
// After a seek, video packages are skipped until a key frame, but never for
// more than this many seconds of frames: a stream whose container marks no
// key frames must still show pictures.
constexpr double MAX_SKIP_SECONDS = 2.0;
// How far before the target a seek tries again when the first package it
// lands on lies after the target, in microseconds. Demultiplexers that seek
// by decoding time (MPEG transport and program streams) land there when
// frames are shown later than they are decoded.
constexpr int64_t SEEK_RETREATS_US[] = {500'000, 1'000'000, 2'000'000, 4'000'000, 8'000'000};
// Packages read ahead after a seek to find the stream's first key package:
// of all streams, and of the stream (a stream whose container marks no key
// packages is judged by a later one).
constexpr int MAX_PEEK_PACKAGES = 1000;
constexpr int MAX_PEEK_STREAM_PACKAGES = 64;
// Spare bytes behind the frame buffer. swscale's packed-RGB writers stay
// inside the row, but its assembler is not checked by our sanitizers.
constexpr size_t BUFFER_SLACK = 64;

void QuietFFmpeg() {
  static std::once_flag once;
  // Damaged files are common and handled here; FFmpeg's complaints about
  // them would only fill the terminal.
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

bool UsableRate(AVRational r) {
  if (r.num <= 0 || r.den <= 0)
    return false;
  const double fps = av_q2d(r);
  return fps >= 0.1 && fps <= 1000;
}

bool UsableSize(int width, int height) {
  return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE &&
         int64_t{width} * height <= MAX_AREA;
}

bool IsFullRangeFormat(int format) {
  switch (format) {
  case AV_PIX_FMT_YUVJ420P:
  case AV_PIX_FMT_YUVJ422P:
  case AV_PIX_FMT_YUVJ444P:
  case AV_PIX_FMT_YUVJ440P:
  case AV_PIX_FMT_YUVJ411P:
    return true;
  default:
    return false;
  }
}

TVideoStreamInfo DescribeStream(const AVStream* stream) {
  TVideoStreamInfo info;
  const AVCodecParameters* par = stream->codecpar;
  // A cover picture in a music file is a one-frame "video" we must not show
  // as the video; a stream no decoder here reads is of no use either.
  if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || !avcodec_find_decoder(par->codec_id))
    return info;
  if (par->codec_type == AVMEDIA_TYPE_VIDEO && UsableSize(par->width, par->height)) {
    info.StreamType = STREAM_TYPE_VIDEO;
    info.FrameWidth = par->width;
    info.FrameHeight = par->height;
    info.FramesPerSecond = UsableRate(stream->avg_frame_rate) ? av_q2d(stream->avg_frame_rate)
                           : UsableRate(stream->r_frame_rate) ? av_q2d(stream->r_frame_rate)
                                                              : DEFAULT_FRAMES_PER_SECOND;
    info.FrameDuration = 1.0 / info.FramesPerSecond;
  } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
    info.StreamType = STREAM_TYPE_AUDIO;
    info.SamplesPerSecond = par->sample_rate;
    info.ChannelCount = par->ch_layout.nb_channels;
  }
  return info;
}

} // namespace

// ---------------------------------------------------------------------------

struct TInstanceState;
struct TDecoderState;

class TFfmpegPackage final : public IPackage {
public:
  TFfmpegPackage(int stream, AVPacket* packet) : Stream(stream), Packet(packet) {}
  ~TFfmpegPackage() override;
  int StreamIndex() const override { return Stream; }
  size_t Size() const override;

  int Stream;
  AVPacket* Packet; // nullptr: end of the stream
};

class TFfmpegDecoder final : public IDecoder {
public:
  explicit TFfmpegDecoder(std::unique_ptr<TDecoderState> impl) : Impl(std::move(impl)) {}
  ~TFfmpegDecoder() override;
  int StreamIndex() const override;
  const TVideoStreamInfo& Info() const override;
  int Width() const override;
  int Height() const override;
  int Decode(const IPackage& package) override;
  double TimeCode() const override;
  const uint8_t* FrameBuffer() const override;
  size_t FrameBufferSize() const override;
  void SetSampleFormat(int samplesPerSecond, int channels) override;
  double TakeSamples(std::vector<int16_t>& out) override;
  bool Seek(int64_t targetMs) override;

private:
  std::unique_ptr<TDecoderState> Impl;
};

class TFfmpegInstance final : public IInstance {
public:
  TFfmpegInstance();
  bool Open(TVideoReadCallback read, TVideoSeekCallback seek) override;
  bool Opened() const override;
  void Close() override;
  int StreamCount() const override;
  int64_t DurationMs() const override;
  bool GetStreamInfo(int streamIndex, TVideoStreamInfo& info) const override;
  std::unique_ptr<IDecoder> CreateDecoder(int streamIndex) override;
  std::unique_ptr<IPackage> ReadPackage() override;

private:
  // Shared with the decoders, so that they can seek.
  std::shared_ptr<TInstanceState> State;
};

struct TDecoderState {
  std::weak_ptr<TInstanceState> Owner;
  int Stream = -1;
  TVideoStreamInfo Info;
  AVCodecContext* Codec = nullptr;
  AVFrame* Received = nullptr;
  AVFrame* Latest = nullptr;
  double TimeBase = 0;  // seconds per time stamp unit of the stream
  double FileStart = 0; // seconds: the file's start on the stream's clock
  double Time = 0;      // TimeCode

  bool Draining = false;     // the codec was told that the stream ended
  bool Drained = false;      // and has given back its last frame
  bool DrainPending = false; // an end package for us is out, not yet decoded
  bool SkipToKeyFrame = false;
  int SkippedPackages = 0;

  int Width = 0, Height = 0;
  std::vector<uint8_t> Buffer;
  SwsContext* Scaler = nullptr;
  // What Scaler was made for.
  int SourceWidth = 0, SourceHeight = 0, SourceFormat = -1, SourceSpace = -1, SourceRange = -1;

  // Sound conversion (SetSampleFormat); OutRate 0 = samples are dropped.
  int OutRate = 0, OutChannels = 0;
  SwrContext* Resampler = nullptr;
  int InRate = 0, InFormat = -1;
  AVChannelLayout InLayout{};
  std::vector<int16_t> Samples; // interleaved, not yet taken
  double SamplesStart = -1;     // seconds of Samples' first sample frame

  ~TDecoderState() {
    swr_free(&Resampler);
    av_channel_layout_uninit(&InLayout);
    sws_freeContext(Scaler);
    av_frame_free(&Received);
    av_frame_free(&Latest);
    avcodec_free_context(&Codec);
  }

  void Flush(double time) {
    avcodec_flush_buffers(Codec);
    Time = time;
    Draining = Drained = DrainPending = false;
    SkipToKeyFrame = Info.StreamType == STREAM_TYPE_VIDEO;
    SkippedPackages = 0;
    // Sound from before the seek must not play after it; the resampler's
    // held-back samples go with it.
    Samples.clear();
    SamplesStart = -1;
    swr_free(&Resampler);
  }

  void Convert(const AVFrame* frame, double time);

  int Decode(const TFfmpegPackage& package);
  int Receive(bool oneFrame);
  bool Store(const AVFrame* frame);
};

struct TInstanceState {
  TVideoReadCallback Read;
  TVideoSeekCallback Seek;
  AVIOContext* IO = nullptr;
  AVFormatContext* Format = nullptr;
  int64_t StartUs = 0; // the file's start in FFmpeg's microseconds
  bool AtEnd = false;  // the demultiplexer has nothing more; drain the decoders
  std::vector<TDecoderState*> Decoders;
  std::deque<AVPacket*> ReadAhead; // read by a seek, handed out first

  void DropReadAhead() {
    for (AVPacket* packet : ReadAhead)
      av_packet_free(&packet);
    ReadAhead.clear();
  }

  // The demultiplexer's next package, or nullptr at the end of the file.
  AVPacket* NextPacket() {
    if (AtEnd)
      return nullptr;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
      return nullptr;
    for (int failures = 0;;) {
      const int result = av_read_frame(Format, packet);
      if (result >= 0)
        return packet;
      // A damaged stretch inside the file is skipped by the demultiplexer on
      // the next read; only the end, or a run of failures, ends the file.
      if (result == AVERROR_EOF || avio_feof(Format->pb) || ++failures >= MAX_READ_FAILURES)
        break;
    }
    av_packet_free(&packet);
    AtEnd = true;
    return nullptr;
  }

  bool SeekTo(int stream, int64_t us);
  bool LandedBy(int stream, int64_t us);

  ~TInstanceState() {
    DropReadAhead();
    avformat_close_input(&Format); // leaves our own I/O context alone
    if (IO)
      av_freep(&IO->buffer);
    avio_context_free(&IO);
  }

  // The callbacks are called from C code, which exceptions must not cross.
  static int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* state = static_cast<TInstanceState*>(opaque);
    int64_t count = -1;
    try {
      count = state->Read(buffer, size);
    } catch (...) {
      count = -1;
    }
    if (count == 0)
      return AVERROR_EOF;
    if (count < 0)
      return AVERROR(EIO);
    return static_cast<int>(std::min<int64_t>(count, size));
  }

  static int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    auto* state = static_cast<TInstanceState*>(opaque);
    try {
      whence &= ~AVSEEK_FORCE;
      if (whence == AVSEEK_SIZE) {
        // The caller's seek knows no size query: go to the end and back.
        const int64_t here = state->Seek(0, SEEK_CUR);
        if (here < 0)
          return -1;
        const int64_t size = state->Seek(0, SEEK_END);
        if (state->Seek(here, SEEK_SET) != here)
          return AVERROR(EIO);
        return size < 0 ? -1 : size;
      }
      if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
      const int64_t position = state->Seek(offset, whence);
      return position < 0 ? AVERROR(EIO) : position;
    } catch (...) {
      return AVERROR(EIO);
    }
  }

  // Playlists, concatenation lists and external data references would have
  // FFmpeg open other files or URLs named inside the data; a medium is one
  // file in memory and nothing else.
  static int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
  }
};

// ---------------------------------------------------------------------------

TFfmpegPackage::~TFfmpegPackage() {
  av_packet_free(&Packet);
}

size_t TFfmpegPackage::Size() const {
  return Packet ? static_cast<size_t>(Packet->size) : 0;
}

// ---------------------------------------------------------------------------

TFfmpegInstance::TFfmpegInstance() {
  QuietFFmpeg();
}

bool TFfmpegInstance::Open(TVideoReadCallback read, TVideoSeekCallback seek) {
  Close();
  if (!read)
    return false;
  auto state = std::make_shared<TInstanceState>();
  state->Read = std::move(read);
  state->Seek = std::move(seek);

  auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER_SIZE));
  if (!buffer)
    return false;
  state->IO = avio_alloc_context(buffer, IO_BUFFER_SIZE, 0, state.get(), &TInstanceState::ReadPacket, nullptr,
                                 state->Seek ? &TInstanceState::SeekPacket : nullptr);
  if (!state->IO) {
    av_free(buffer);
    return false;
  }

  AVFormatContext* format = avformat_alloc_context();
  if (!format)
    return false;
  format->pb = state->IO;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->io_open = &TInstanceState::RefuseOpen;
  // On failure FFmpeg frees the context (not our I/O context) and clears it.
  if (avformat_open_input(&format, "", nullptr, nullptr) < 0)
    return false;
  state->Format = format;
  if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams == 0)
    return false;
  state->StartUs = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
  State = std::move(state);
  return true;
}

bool TFfmpegInstance::Opened() const {
  return State != nullptr;
}

void TFfmpegInstance::Close() {
  State.reset();
}

int TFfmpegInstance::StreamCount() const {
  return State ? static_cast<int>(State->Format->nb_streams) : 0;
}

int64_t TFfmpegInstance::DurationMs() const {
  if (!State)
    return 0;
  const AVFormatContext* format = State->Format;
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    return av_rescale(format->duration, 1000, AV_TIME_BASE);
  // Without a file duration, the longest stream counts.
  int64_t longest = 0;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
      longest = std::max(longest, av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000}));
  }
  return longest;
}

bool TFfmpegInstance::GetStreamInfo(int streamIndex, TVideoStreamInfo& info) const {
  if (streamIndex < 0 || streamIndex >= StreamCount())
    return false;
  info = DescribeStream(State->Format->streams[streamIndex]);
  return true;
}

std::unique_ptr<IDecoder> TFfmpegInstance::CreateDecoder(int streamIndex) {
  TVideoStreamInfo info;
  if (!GetStreamInfo(streamIndex, info) || info.StreamType < 0)
    return nullptr;
  const AVStream* stream = State->Format->streams[streamIndex];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);

  auto impl = std::make_unique<TDecoderState>();
  impl->Stream = streamIndex;
  impl->Info = info;
  impl->Codec = avcodec_alloc_context3(codec);
  impl->Received = av_frame_alloc();
  impl->Latest = av_frame_alloc();
  if (!impl->Codec || !impl->Received || !impl->Latest ||
      avcodec_parameters_to_context(impl->Codec, stream->codecpar) < 0)
    return nullptr;
  impl->Codec->pkt_timebase = stream->time_base;
  if (info.StreamType == STREAM_TYPE_VIDEO) {
    // Frame threads hold a few frames back; the end packages of ReadPackage
    // get them out again.
    impl->Codec->thread_count = 0;
    impl->Codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  }
  if (avcodec_open2(impl->Codec, codec, nullptr) < 0)
    return nullptr;

  impl->TimeBase = av_q2d(stream->time_base);
  impl->FileStart = State->StartUs / static_cast<double>(AV_TIME_BASE);
  if (info.StreamType == STREAM_TYPE_VIDEO) {
    impl->Width = info.FrameWidth;
    impl->Height = info.FrameHeight;
    impl->Buffer.assign(static_cast<size_t>(impl->Width) * impl->Height * 3 + BUFFER_SLACK, 0);
  }
  impl->Owner = State;
  State->Decoders.push_back(impl.get());
  return std::make_unique<TFfmpegDecoder>(std::move(impl));
}

std::unique_ptr<IPackage> TFfmpegInstance::ReadPackage() {
  if (!State)
    return nullptr;
  TInstanceState& state = *State;
  AVPacket* packet = nullptr;
  if (!state.ReadAhead.empty()) {
    packet = state.ReadAhead.front();
    state.ReadAhead.pop_front();
  } else {
    packet = state.NextPacket();
  }
  if (packet)
    return std::make_unique<TFfmpegPackage>(packet->stream_index, packet);

  // A decoder that left its last end package undecoded is not interested.
  for (auto* decoder : state.Decoders)
    if (decoder->DrainPending) {
      decoder->DrainPending = false;
      decoder->Drained = true;
    }
  for (auto* decoder : state.Decoders)
    if (!decoder->Drained) {
      decoder->DrainPending = true;
      return std::make_unique<TFfmpegPackage>(decoder->Stream, nullptr);
    }
  return nullptr;
}

// ---------------------------------------------------------------------------

TFfmpegDecoder::~TFfmpegDecoder() {
  if (auto owner = Impl->Owner.lock())
    std::erase(owner->Decoders, Impl.get());
}

int TFfmpegDecoder::StreamIndex() const {
  return Impl->Stream;
}
const TVideoStreamInfo& TFfmpegDecoder::Info() const {
  return Impl->Info;
}
int TFfmpegDecoder::Width() const {
  return Impl->Width;
}
int TFfmpegDecoder::Height() const {
  return Impl->Height;
}
double TFfmpegDecoder::TimeCode() const {
  return Impl->Time;
}
const uint8_t* TFfmpegDecoder::FrameBuffer() const {
  return Impl->Buffer.data();
}
size_t TFfmpegDecoder::FrameBufferSize() const {
  return static_cast<size_t>(Impl->Width) * Impl->Height * 3;
}

void TFfmpegDecoder::SetSampleFormat(int samplesPerSecond, int channels) {
  if (Impl->Info.StreamType != STREAM_TYPE_AUDIO || samplesPerSecond <= 0)
    return;
  Impl->OutRate = samplesPerSecond;
  Impl->OutChannels = std::clamp(channels, 1, 2);
  Impl->Samples.clear();
  Impl->SamplesStart = -1;
  swr_free(&Impl->Resampler);
}

double TFfmpegDecoder::TakeSamples(std::vector<int16_t>& out) {
  const double start = Impl->Samples.empty() ? -1 : Impl->SamplesStart;
  out.insert(out.end(), Impl->Samples.begin(), Impl->Samples.end());
  Impl->Samples.clear();
  Impl->SamplesStart = -1;
  return start;
}

int TFfmpegDecoder::Decode(const IPackage& package) {
  return Impl->Decode(static_cast<const TFfmpegPackage&>(package));
}

int TDecoderState::Decode(const TFfmpegPackage& package) {
  if (package.Stream != Stream)
    return 0;
  if (!package.Packet) {
    DrainPending = false;
    if (Drained)
      return 0;
    if (!Draining) {
      Draining = true;
      if (avcodec_send_packet(Codec, nullptr) < 0) {
        Drained = true;
        return 0;
      }
    }
    // One frame per end package, so that the caller sees each at its time.
    return Receive(true);
  }
  if (Draining)
    return 0; // a package from before the end, decoded late

  if (SkipToKeyFrame) {
    const double skipLimit = MAX_SKIP_SECONDS * Info.FramesPerSecond;
    if (!(package.Packet->flags & AV_PKT_FLAG_KEY) && SkippedPackages < skipLimit) {
      ++SkippedPackages;
      return 0;
    }
    SkipToKeyFrame = false;
  }

  int result = avcodec_send_packet(Codec, package.Packet);
  int frames = 0;
  if (result == AVERROR(EAGAIN)) {
    // The codec still holds finished frames; take them, then it has room.
    frames = Receive(false);
    result = avcodec_send_packet(Codec, package.Packet);
  }
  // Even after a broken package the codec may hand out good earlier frames.
  return std::max(frames, Receive(false));
}

// Takes the frames the codec has finished (one, or all of them), keeps the
// last and answers 1 when there was one.
int TDecoderState::Receive(bool oneFrame) {
  int frames = 0;
  for (;;) {
    const int result = avcodec_receive_frame(Codec, Received);
    if (result < 0) {
      // While draining anything but a frame means the codec is done: even an
      // error, or we might ask forever.
      if (Draining)
        Drained = true;
      break;
    }
    ++frames;
    av_frame_unref(Latest);
    av_frame_move_ref(Latest, Received);
    if (OutRate > 0 && Info.StreamType == STREAM_TYPE_AUDIO) {
      // Every frame's sound is kept, not only the last one's.
      const int64_t stamp = Latest->best_effort_timestamp;
      const double time = stamp != AV_NOPTS_VALUE ? stamp * TimeBase - FileStart : Time;
      Convert(Latest, time);
      if (Latest->sample_rate > 0)
        Time = time + static_cast<double>(Latest->nb_samples) / Latest->sample_rate;
    }
    if (oneFrame)
      break;
  }
  if (frames == 0)
    return 0;

  const int64_t stamp = Latest->best_effort_timestamp;
  const bool converted = OutRate > 0 && Info.StreamType == STREAM_TYPE_AUDIO; // Time already follows them
  if (converted) {
  } else if (stamp != AV_NOPTS_VALUE) {
    Time = stamp * TimeBase - FileStart;
  } else if (Info.StreamType == STREAM_TYPE_VIDEO) {
    Time += Info.FrameDuration;
  } else if (Latest->sample_rate > 0) {
    Time += static_cast<double>(Latest->nb_samples) / Latest->sample_rate;
  }

  const bool stored = Info.StreamType != STREAM_TYPE_VIDEO || Store(Latest);
  av_frame_unref(Latest);
  return stored ? 1 : 0;
}

void TDecoderState::Convert(const AVFrame* frame, double time) {
  if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->format < 0 || frame->ch_layout.nb_channels <= 0)
    return;
  if (!Resampler || frame->sample_rate != InRate || frame->format != InFormat ||
      av_channel_layout_compare(&frame->ch_layout, &InLayout) != 0) {
    swr_free(&Resampler);
    AVChannelLayout out{};
    av_channel_layout_default(&out, OutChannels);
    // FFmpeg 5 takes the layouts as non-const pointers; it only reads them.
    AVChannelLayout layout = frame->ch_layout;
    const int made = swr_alloc_set_opts2(&Resampler, &out, AV_SAMPLE_FMT_S16, OutRate, &layout,
                                         static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    if (made < 0 || !Resampler || swr_init(Resampler) < 0) {
      swr_free(&Resampler);
      return;
    }
    InRate = frame->sample_rate;
    InFormat = frame->format;
    av_channel_layout_uninit(&InLayout);
    av_channel_layout_copy(&InLayout, &frame->ch_layout);
  }
  const int room = swr_get_out_samples(Resampler, frame->nb_samples);
  if (room <= 0)
    return;
  if (Samples.empty())
    SamplesStart = time - static_cast<double>(swr_get_delay(Resampler, OutRate)) / OutRate;
  const size_t before = Samples.size();
  Samples.resize(before + static_cast<size_t>(room) * OutChannels);
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(Samples.data() + before)};
  const int got = swr_convert(Resampler, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  Samples.resize(before + static_cast<size_t>(std::max(got, 0)) * OutChannels);
  if (Samples.empty())
    SamplesStart = -1;
}

bool TDecoderState::Store(const AVFrame* frame) {
  if (frame->width <= 0 || frame->height <= 0 || frame->format < 0)
    return false;
  const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG || IsFullRangeFormat(frame->format);
  // Pictures that do not say which colour matrix they use get the one their
  // size suggests: high definition is BT.709, anything smaller BT.601.
  int space = frame->colorspace;
  if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED)
    space = frame->height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;

  if (!Scaler || frame->width != SourceWidth || frame->height != SourceHeight ||
      frame->format != SourceFormat || space != SourceSpace || int{fullRange} != SourceRange) {
    sws_freeContext(Scaler);
    // The fast converter of the scaling library leaves the last pixels of
    // each row unwritten when the width is no multiple of 16 (a 20 pixel
    // wide video lost 4 columns, an 854 pixel one 6): such widths take the
    // exact converter.
    const int exact = frame->width % 16 != 0 || Width % 16 != 0 ? SWS_ACCURATE_RND : 0;
    Scaler = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), Width,
                            Height, AV_PIX_FMT_BGR24, SWS_BILINEAR | exact, nullptr, nullptr, nullptr);
    if (!Scaler)
      return false;
    SourceWidth = frame->width;
    SourceHeight = frame->height;
    SourceFormat = frame->format;
    SourceSpace = space;
    SourceRange = fullRange;
    const int* coefficients = sws_getCoefficients(space);
    // Fails harmlessly for sources that are not YUV.
    sws_setColorspaceDetails(Scaler, coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
  }
  uint8_t* const target[4] = {Buffer.data(), nullptr, nullptr, nullptr};
  const int targetStride[4] = {3 * Width, 0, 0, 0};
  return sws_scale(Scaler, frame->data, frame->linesize, 0, frame->height, target, targetStride) > 0;
}

// Seeks the demultiplexer to the key frame at or before us (microseconds on
// the file's clock) of the stream. The read-ahead, now stale, is dropped;
// a failed seek leaves everything as it was.
bool TInstanceState::SeekTo(int stream, int64_t us) {
  const AVStream* s = Format->streams[stream];
  int result = av_seek_frame(Format, stream, av_rescale_q(us, MICROSECONDS, s->time_base), AVSEEK_FLAG_BACKWARD);
  if (result < 0) // some demultiplexers only seek on the file's clock
    result = avformat_seek_file(Format, -1, std::numeric_limits<int64_t>::min(), us, us, 0);
  if (result < 0)
    return false;
  DropReadAhead();
  AtEnd = false;
  return true;
}

// Reads ahead to the stream's first key package after a seek and answers
// whether it is shown at or before us: then decoding forward reaches us. The
// packages read stay queued for ReadPackage.
//
// A seek may land inside a frame: the piece before the next key package does
// not count. A package with only a decoding time is shown later than that,
// by an amount we cannot know here, so it must lie strictly before us.
bool TInstanceState::LandedBy(int stream, int64_t us) {
  const AVStream* s = Format->streams[stream];
  int seen = 0;
  for (int n = 0; n < MAX_PEEK_PACKAGES; ++n) {
    AVPacket* packet = NextPacket();
    if (!packet)
      return true; // nothing after the target at all
    ReadAhead.push_back(packet);
    if (packet->stream_index != stream)
      continue;
    if (!(packet->flags & AV_PKT_FLAG_KEY) && ++seen < MAX_PEEK_STREAM_PACKAGES)
      continue;
    if (packet->pts != AV_NOPTS_VALUE)
      return av_compare_ts(packet->pts, s->time_base, us, MICROSECONDS) <= 0;
    if (packet->dts != AV_NOPTS_VALUE)
      return av_compare_ts(packet->dts, s->time_base, us, MICROSECONDS) < 0;
    return true;
  }
  return true;
}

bool TFfmpegDecoder::Seek(int64_t targetMs) {
  auto owner = Impl->Owner.lock();
  if (!owner)
    return false;
  TInstanceState& state = *owner;
  // Far beyond any file, and safe from overflow below.
  targetMs = std::clamp<int64_t>(targetMs, 0, int64_t{1} << 40);
  const int64_t targetUs = state.StartUs + targetMs * 1000;
  if (!state.SeekTo(Impl->Stream, targetUs))
    return false;
  // Landed after the target: start earlier until the first frame is early
  // enough. Should an earlier seek fail, the last good landing stays.
  int64_t landedUs = targetUs;
  for (const int64_t retreat : SEEK_RETREATS_US) {
    if (state.LandedBy(Impl->Stream, targetUs))
      break;
    if (!state.SeekTo(Impl->Stream, targetUs - retreat)) {
      state.SeekTo(Impl->Stream, landedUs);
      break;
    }
    landedUs = targetUs - retreat;
  }
  for (auto* decoder : state.Decoders)
    decoder->Flush(targetMs / 1000.0);
  return true;
}

} // namespace halvyn::video

HALVYN_MODULE_ENTRY {
  static const halvyn::video::TModule table{
      [] { return std::unique_ptr<halvyn::video::IInstance>(new halvyn::video::TFfmpegInstance()); }};
  return &table;
}

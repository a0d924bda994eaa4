// What the video module (halvyn-video.so, over FFmpeg) gives the video
// decoder's classes, which forward to it: the same operations, on objects the
// module makes. See VideoDecoder.h for what each one does.
#pragma once

#include "platform/VideoDecoder.h"

namespace halvyn::video {

class IPackage {
public:
  virtual ~IPackage() = default;
  virtual int StreamIndex() const = 0;
  virtual size_t Size() const = 0;
};

class IDecoder {
public:
  virtual ~IDecoder() = default;
  virtual int StreamIndex() const = 0;
  virtual const TVideoStreamInfo& Info() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // package was made by the same module.
  virtual int Decode(const IPackage& package) = 0;
  virtual double TimeCode() const = 0;
  virtual const uint8_t* FrameBuffer() const = 0;
  virtual size_t FrameBufferSize() const = 0;
  virtual void SetSampleFormat(int samplesPerSecond, int channels) = 0;
  virtual double TakeSamples(std::vector<int16_t>& out) = 0;
  virtual bool Seek(int64_t targetMs) = 0;
};

class IInstance {
public:
  virtual ~IInstance() = default;
  virtual bool Open(TVideoReadCallback read, TVideoSeekCallback seek) = 0;
  virtual bool Opened() const = 0;
  virtual void Close() = 0;
  virtual int StreamCount() const = 0;
  virtual int64_t DurationMs() const = 0;
  virtual bool GetStreamInfo(int streamIndex, TVideoStreamInfo& info) const = 0;
  virtual std::unique_ptr<IDecoder> CreateDecoder(int streamIndex) = 0;
  virtual std::unique_ptr<IPackage> ReadPackage() = 0;
};

struct TModule {
  std::unique_ptr<IInstance> (*CreateInstance)();
};

} // namespace halvyn::video

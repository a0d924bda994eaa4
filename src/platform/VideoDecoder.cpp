// The video decoder's classes forward to the video module's objects; without
// the module an instance never opens.
#include "platform/VideoDecoder.h"

#include "platform/Modules.h"
#include "platform/VideoModule.h"

namespace halvyn {

// Stream holds the package's stream index, read from the module's package.
TVideoPackage::TVideoPackage(std::unique_ptr<video::IPackage> impl) : Stream(impl->StreamIndex()), Impl(std::move(impl)) {}

TVideoPackage::~TVideoPackage() = default;

size_t TVideoPackage::Size() const {
  return Impl->Size();
}

// Looks up the module named video; without it Impl stays null, and every instance call then
// reports failure, zero or nullptr.
TVideoInstance::TVideoInstance() {
  if (const auto* module = Module<video::TModule>("video"))
    Impl = module->CreateInstance();
}

TVideoInstance::~TVideoInstance() = default;

bool TVideoInstance::Open(TVideoReadCallback read, TVideoSeekCallback seek) {
  return Impl && Impl->Open(std::move(read), std::move(seek));
}

bool TVideoInstance::Opened() const {
  return Impl && Impl->Opened();
}

void TVideoInstance::Close() {
  if (Impl)
    Impl->Close();
}

int TVideoInstance::StreamCount() const {
  return Impl ? Impl->StreamCount() : 0;
}

int64_t TVideoInstance::DurationMs() const {
  return Impl ? Impl->DurationMs() : 0;
}

bool TVideoInstance::GetStreamInfo(int streamIndex, TVideoStreamInfo& info) const {
  return Impl && Impl->GetStreamInfo(streamIndex, info);
}

// Wraps the module's decoder; a null result from the module also gives nullptr.
std::unique_ptr<TVideoDecoder> TVideoInstance::CreateDecoder(int streamIndex) {
  if (!Impl)
    return nullptr;
  auto decoder = Impl->CreateDecoder(streamIndex);
  return decoder ? std::unique_ptr<TVideoDecoder>(new TVideoDecoder(std::move(decoder))) : nullptr;
}

// Each package read is wrapped; the result is nullptr when there is no module or the module
// returns no package.
std::unique_ptr<TVideoPackage> TVideoInstance::ReadPackage() {
  if (!Impl)
    return nullptr;
  auto package = Impl->ReadPackage();
  return package ? std::unique_ptr<TVideoPackage>(new TVideoPackage(std::move(package))) : nullptr;
}

// CreateDecoder passes only non-null module decoders here; the methods below forward to Impl
// without checking it.
TVideoDecoder::TVideoDecoder(std::unique_ptr<video::IDecoder> impl) : Impl(std::move(impl)) {}

TVideoDecoder::~TVideoDecoder() = default;

int TVideoDecoder::StreamIndex() const {
  return Impl->StreamIndex();
}
const TVideoStreamInfo& TVideoDecoder::Info() const {
  return Impl->Info();
}
int TVideoDecoder::Width() const {
  return Impl->Width();
}
int TVideoDecoder::Height() const {
  return Impl->Height();
}
// Hands the module package held inside the wrapper to the module decoder.
int TVideoDecoder::Decode(const TVideoPackage& package) {
  return Impl->Decode(*package.Impl);
}
double TVideoDecoder::TimeCode() const {
  return Impl->TimeCode();
}
const uint8_t* TVideoDecoder::FrameBuffer() const {
  return Impl->FrameBuffer();
}
size_t TVideoDecoder::FrameBufferSize() const {
  return Impl->FrameBufferSize();
}
void TVideoDecoder::SetSampleFormat(int samplesPerSecond, int channels) {
  Impl->SetSampleFormat(samplesPerSecond, channels);
}
double TVideoDecoder::TakeSamples(std::vector<int16_t>& out) {
  return Impl->TakeSamples(out);
}
bool TVideoDecoder::Seek(int64_t targetMs) {
  return Impl->Seek(targetMs);
}

} // namespace halvyn

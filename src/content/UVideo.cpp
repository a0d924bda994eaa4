#include "content/UVideo.h"

#include "persistence/UMemento.h"
#include "platform/Clock.h"

namespace halvyn {

double TVideo::CurrentTime() const {
  if (!FPlaying)
    return Position;
  return (static_cast<double>(TickCountMs()) - StartTick) * 0.001 * Rate + Position;
}

void TVideo::SetRate(double rate) {
  Position = CurrentTime();
  StartTick = static_cast<double>(TickCountMs());
  Rate = rate;
}

void TVideo::SaveToMemento(TMemento& memento) {
  TTextureMedia::SaveToMemento(memento);
  memento.WriteDouble(Rate);
  memento.WriteBoolean(Loop);
}

void TVideo::LoadFromMemento(TMemento& memento) {
  TTextureMedia::LoadFromMemento(memento);
  SetRate(memento.ReadDouble());
  Loop = memento.ReadBoolean();
}

} // namespace halvyn

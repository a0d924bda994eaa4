#include "content/UFont.h"

#include "persistence/UDatabase.h"
#include "persistence/UMemento.h"

namespace halvyn {

TFont::TFont() { Name = "New Font"; }

TFont* TFont::Load(TDatabase& database, int64_t guid) { return LoadAs<TFont>(database, guid); }

void TFont::SaveToMemento(TMemento& memento) {
  TCacheable::SaveToMemento(memento);
  memento.Tags = Face;
  memento.WriteString(RGBAToText(Color));
  memento.WriteString(RGBAToText(ShadowColor));
  memento.WriteString(RGBAToText(BorderColor));
  memento.WriteInteger(Style);
  memento.WriteInteger(Size);
  memento.WriteInteger(BorderWidth);
  memento.WriteDouble(ShadowBlur);
  memento.WriteDouble(ShadowOffset);
}

void TFont::LoadFromMemento(TMemento& memento) {
  TCacheable::LoadFromMemento(memento);
  Face = memento.Tags;
  Color = TextToRGBA(memento.ReadString());
  ShadowColor = TextToRGBA(memento.ReadString());
  BorderColor = TextToRGBA(memento.ReadString());
  Style = memento.ReadInteger();
  Size = memento.ReadInteger();
  BorderWidth = memento.ReadInteger();
  ShadowBlur = memento.ReadDouble();
  ShadowOffset = memento.ReadDouble();
}

} // namespace halvyn

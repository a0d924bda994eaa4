// Captions written on two lines, as screen readers and one-line texts need
// them: each line break becomes a blank, and a word broken with a hyphen at
// the end of a line ("Ausgabe-" / "transformation", "Gottesdienst -" /
// "ablauf") is joined again.
#pragma once

#include <QString>

namespace halvyn {

QString OneLineCaption(const QString& caption);

} // namespace halvyn

// The main window's image list: pictograms by index, drawn here with QPainter
// at 16, 24 and 32 pixels so toolbars of either button size stay sharp.
//
// Index: 0 generic/drop-down, 1 songs, 2 service, 3 designs, 4 preview, 5 live,
// 6 output transformation, 7 fonts, 10 back, 11 forward, 12 close/clear, 13 up,
// 14 down, 16 import, 17 new, 18 open, 19 save, 20 edit, 21 add to service,
// 22 delete/remove, 23 output mode, 24 black screen, 25 freeze.
#pragma once

#include <QIcon>

namespace halvyn {

// The icon of that index; a null icon for an index the list does not hold.
QIcon HalvynIcon(int index);
// Whether the list holds a pictogram for that index.
bool HasHalvynIcon(int index);

} // namespace halvyn

// The window's face: the layout was drawn for a proportional Japanese gothic.
#pragma once

#include <QFont>

namespace ledgerly {

// The proportional Japanese gothic at the size given. The face the layout was drawn for is
// missing on most systems: the font keeps its name first while the proportional face of
// whichever Japanese font the system has stands in (IPA's, Noto's or VL's, the fonts the
// Debian package takes).
QFont GothicFont(qreal points, bool bold);

}  // namespace ledgerly

// Names a screen reader reads for controls whose caption does not name them: the folder list,
// and the labels whose caption is what they show (the phase, the folder in progress).
#pragma once

#include <windows.h>

#include "window/shared/layout_table.h"

namespace ledgerly::win32 {

// From now on the control answers a screen reader with the accessible name of its row of the
// shared table (which lives as long as the program); a label tells its caption as its
// description. All else comes from the system's own account of the control.
void GiveAccessibleName(HWND control, const ControlHelp& help);

// A label whose caption is its description has a new caption: tells a screen reader.
void TellDescriptionChanged(HWND label);

}  // namespace ledgerly::win32

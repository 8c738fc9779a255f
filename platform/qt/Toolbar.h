// Images of a toolbar resource: one small picture per button, by command id.
#pragma once

#include "platform/WinTypes.h"

#include <utility>
#include <vector>

// The images of the toolbar's buttons in button order, separators skipped; the strip's
// grey (192, 192, 192) is drawn transparent, and a picture of that grey only gives a null
// handle (no image). The handles are shared and never freed.
// False when the toolbar or its image strip cannot be loaded.
BOOL LoadToolbarImages(UINT toolbarId, std::vector<std::pair<UINT, HICON>>& images);

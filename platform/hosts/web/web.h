// What the web host offers the page's glue beyond the machine itself (web build only).
#pragma once

#include "platform/inspect.h"

namespace pc {

// Held, no machine time passes: the program stays in its wait and the picture stays as it is.
void web_hold(bool on);
// Skipping, waits pass at once and nothing is drawn until the skip ends: a replay runs ahead.
void web_skip(bool on);
bool web_holding();
bool web_skipping();

// The size of the picture the canvas shows: the graphics mode's, or before one (and in text
// mode) the size the page's canvas starts at.
PictureSize web_picture_size();

}  // namespace pc

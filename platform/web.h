// What the web host offers the page's glue beyond the machine itself (web build only).
#pragma once

#include "platform/pc.h"

namespace pc {

// The machine's key for a DOM key event: its `code` (the physical key), the `key` it typed and
// whether Shift and Ctrl were held. False for keys the machine has not got.
bool web_key(const char* code, const char* typed, bool shift, bool ctrl, Key& key);

// Held, no machine time passes: the program stays in its wait and the picture stays as it is.
void web_hold(bool on);
// Skipping, waits pass at once and nothing is drawn until the skip ends: a replay runs ahead.
void web_skip(bool on);
bool web_holding();
bool web_skipping();

}  // namespace pc

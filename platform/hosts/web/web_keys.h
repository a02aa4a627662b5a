// The web host's keyboard: DOM key events as the keys of the machine.
#pragma once

#include "platform/input.h"

namespace pc {

// The machine's key for a DOM key event: its `code` (the physical key), the `key` it typed and
// whether Shift and Ctrl were held. False for keys the machine has not got.
bool web_key(const char* code, const char* typed, bool shift, bool ctrl, Key& key);

}  // namespace pc

// The web host's keyboard: DOM key events as the keys of the machine.
#pragma once

#include "platform/host.h"
#include "platform/input.h"

namespace pc {

// The machine's key for a DOM key event: its `code` (the physical key), the `key` it typed,
// whether it went down, and the Shift, Ctrl and Alt of `held` (its locks are learnt from what
// was typed). `unknown` for keys the machine has not got; `full_screen` for Alt+Enter.
HostKey web_key(const char* code, const char* typed, bool down, HeldKeys held, Key& key);

}  // namespace pc

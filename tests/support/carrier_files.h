// Small files of each kind that carries a recording, built by hand after the layout in
// docs/embedded-recording.md: for the reader's tests and the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/files/carried_recording.h"

using Bytes = std::vector<uint8_t>;

// What a file of `kind` holds for `payload`: the payload itself in a GIF or PNG, its base64 in
// a video's tag.
Bytes carried_content(Carrier kind, const Bytes& payload);
// A whole small file of `kind` (a 1 x 1 picture, or a video of no frames) holding `content` where
// the layout puts the recording; `carries` false leaves that place out.
Bytes carrier_file(Carrier kind, const Bytes& content, bool carries = true);
// The MP4 of carrier_file with its meta box plain, without version and flags, as QuickTime's
// and some muxers' are.
Bytes mp4_with_plain_meta(const Bytes& content);

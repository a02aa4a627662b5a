// Golden pictures: the picture on the screen against a reviewed PNG in tests/golden/.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/inspect.h"

// Success when the picture now scanned out of video memory (palette indices and DAC) equals
// tests/golden/<name>.png. On a mismatch names the first differing pixel and writes the picture
// as tests/golden/<name>.png.actual beside the golden. With INK_UPDATE_GOLDEN=1 in the
// environment the golden itself is (re)written instead; look at it before committing it.
::testing::AssertionResult screen_matches_golden(const std::string& name);
// The same for a picture captured elsewhere (a PNG written by a program's run).
::testing::AssertionResult frame_matches_golden(const pc::Frame& actual, const std::string& name);

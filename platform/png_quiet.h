// libpng prints its errors and warnings on standard error unless it is given functions of its
// own: these print nothing, so that the program says one line with the cause (errno, for a
// failed read or write) instead.
#pragma once

#include <png.h>

namespace pc {

// An error ends the libpng call at the setjmp of the caller, as libpng's own does after its line.
[[noreturn]] inline void png_quiet_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
inline void png_quiet_warning(png_structp, png_const_charp) {}

}  // namespace pc

// The web build has no PNG writer: the page shows its pictures on the canvas, and none of its
// settings names a PNG file. A request for one fails, as a write that cannot be done does.
#include <cerrno>

#include "platform/inspect.h"

namespace pc {

bool write_png(const std::string&, const Frame&, const std::vector<PngChunk>&) {
    errno = ENOSYS;
    return false;
}

bool read_png(const std::string&, Frame&) {
    return false;
}

}  // namespace pc

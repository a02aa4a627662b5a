// A web program built without DOS's directory search (it never lists a directory, as the
// player does not): the search's services are unknown ones, and the search, with the C++
// library's file system code under it, stays out of the module.
#include "platform/devices.h"

namespace pc {

bool dos_directory_service(Machine&, Regs&) {
    return false;
}

}  // namespace pc

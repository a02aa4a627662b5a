// A web program built without the headless host (its pages never ask for it): asking for it
// fails to boot, as a host the build has not got does, and the host with its input scripts
// stays out of the module.
#include "platform/devices.h"

namespace pc {

std::unique_ptr<Host> make_headless_host(Machine&, BootFailure& failure) {
    failure = {1, "this program was built without the headless host"};
    return nullptr;
}

}  // namespace pc

#include "support/golden.h"

#include <cstdlib>
#include <cstring>

#include "platform/inspect.h"

namespace {

std::string golden_path(const std::string& name) {
    return std::string(INK_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

}  // namespace

::testing::AssertionResult screen_matches_golden(const std::string& name) {
    return frame_matches_golden(pc::scan_out(), name);
}

::testing::AssertionResult frame_matches_golden(const pc::Frame& actual, const std::string& name) {
    const std::string path = golden_path(name);
    const char* update = std::getenv("INK_UPDATE_GOLDEN");
    if (update && std::strcmp(update, "1") == 0) {
        if (!pc::write_png(path, actual))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    pc::Frame expected;
    if (!pc::read_png(path, expected)) {
        pc::write_png(path + ".actual", actual);
        return ::testing::AssertionFailure()
               << "no golden " << path << " (the picture is in " << path << ".actual)";
    }
    std::string problem;
    if (expected.width != actual.width || expected.height != actual.height) {
        problem = "size " + std::to_string(actual.width) + " x " + std::to_string(actual.height) +
                  ", golden " + std::to_string(expected.width) + " x " +
                  std::to_string(expected.height);
    } else if (std::memcmp(expected.dac, actual.dac, sizeof expected.dac) != 0) {
        problem = "the DAC differs";
    } else {
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < actual.pixels.size(); ++i) {
            if (actual.pixels[i] == expected.pixels[i]) continue;
            if (differing++ == 0) first = i;
        }
        if (differing > 0) {
            problem = std::to_string(differing) + " pixels differ; first at (" +
                      std::to_string(first % actual.width) + ", " +
                      std::to_string(first / actual.width) + "): golden " +
                      std::to_string(expected.pixels[first]) + ", actual " +
                      std::to_string(actual.pixels[first]);
        }
    }
    if (problem.empty()) return ::testing::AssertionSuccess();
    pc::write_png(path + ".actual", actual);
    return ::testing::AssertionFailure()
           << name << ": " << problem << " (actual picture in " << path << ".actual)";
}

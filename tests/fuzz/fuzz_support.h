// What the fuzz targets share: one headless machine per process, a fresh scratch directory for
// every input, and checks that stop the run with a message the fuzzer reports as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Boots the headless virtual PC (no script, no pacing, no idle timeout) and, with `display`,
// opens the display in mode 101h. Call once per process, from LLVMFuzzerInitialize.
void fuzz_boot(bool display);

// Ends the run with `what` and where it was found; the fuzzer keeps the input.
[[noreturn]] void fuzz_fail(const char* file, int line, const char* what);
#define FUZZ_CHECK(cond)                                                    \
    do {                                                                    \
        if (!(cond)) fuzz_fail(__FILE__, __LINE__, "check failed: " #cond); \
    } while (0)

// A fresh, empty working directory for one input; when the input is done, the fuzzer's own
// working directory is restored and this one removed. It sits two levels down in a directory
// of this process's own, and on leaving, those levels must hold nothing but the way down:
// nothing an input makes may land outside its directory.
class FuzzScratch {
public:
    FuzzScratch();
    ~FuzzScratch();
    // The directory's absolute path.
    const std::string& path() const;
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;
};

// Writes `size` bytes to file `name`, replacing it; checked.
void write_bytes(const std::string& name, const uint8_t* data, size_t size);
void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes);
// The whole file; `exists` tells a missing file from an empty one.
std::vector<uint8_t> read_bytes(const std::string& name, bool* exists = nullptr);
// Names in a directory, sorted; "." and ".." left out. Every entry must be a regular file
// (checked): the readers make no directories, links or devices.
std::vector<std::string> files_in(const std::string& dir = ".");

// Little-endian fields.
uint32_t get_u32(const uint8_t* p);
void put_u32(uint8_t* p, uint32_t v);
void put_u16(uint8_t* p, uint16_t v);

// The DAC's 768 six-bit values, read back through ports 3C7h and 3C9h.
std::vector<uint8_t> read_dac();

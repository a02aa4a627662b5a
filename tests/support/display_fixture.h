// Test fixtures: a fresh headless virtual PC for every test, optionally with the display open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/power.h"

// A freshly booted headless machine (no script, pacing at 60 Hz, virtual clock).
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Reboots with a changed configuration.
    void reboot(const pc::Config& config);
    pc::Config config_;
};

// MachineTest with gfx_open(mode_) done; the fonts come from the build's data folder.
class DisplayTest : public MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;
    int mode_ = 0x101;
};

// A scratch directory made for the test and removed after it; the test runs inside it
// (it becomes the working directory) and the previous working directory is restored.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

private:
    std::string path_;
    std::string previous_;
};

// Writes bytes to a file; returns false on failure.
bool write_file(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

// VBE 4F05h: moves window A to `position` (in granularity units); the status in AX.
uint16_t set_window_position(uint16_t position);

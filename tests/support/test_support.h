// Shared fixtures for the behaviour tests: a scripted host installed in the
// machine, the screen opened on it, and small helpers to look at pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device.h"
#include "scripted_host.h"
#include "winlib.h"

namespace test_support {

// Installs a fresh scripted host (accepting every mode) and returns it.
dev::ScriptedHost& install_scripted_host();
// The host installed last by install_scripted_host.
dev::ScriptedHost& host();

// Puts the library state that c_open_screen does not set back to its
// start values (menu parents, saved backgrounds released).
void reset_library_state();

// A copy of the whole framebuffer.
std::vector<uint8_t> snapshot();
// Number of pixels that differ between two snapshots.
int count_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// Colour of a screen pixel (device coordinates).
int pixel(int x, int y);
// Number of pixels of a colour inside a device rectangle (inclusive).
int count_colour(int x1, int y1, int x2, int y2, int colour);

// Fixture: scripted host installed, library state reset, screen opened in
// 640 x 480 x 16.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    dev::ScriptedHost* scripted = nullptr;
};

}  // namespace test_support

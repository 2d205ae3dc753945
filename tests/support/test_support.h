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
// start values (menu parents, pen, error text; saved backgrounds released).
void reset_library_state();

// A copy of the whole framebuffer.
std::vector<uint8_t> snapshot();
// Number of pixels that differ between two snapshots.
int count_differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// Colour of a screen pixel (device coordinates).
int pixel(int x, int y);
// Number of pixels of a colour inside a device rectangle (inclusive).
int count_colour(int x1, int y1, int x2, int y2, int colour);

// The device rectangle the raster's viewport covers now, found by filling
// it: the screen is changed, so call it last.
struct Rect {
    int left, top, right, bottom;
    bool operator==(const Rect&) const = default;
    friend void PrintTo(const Rect& r, std::ostream* os) {
        *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
    }
};
Rect current_viewport();

// The characters shown in a run of text cells (screen row and column from
// 1), read back by matching the cells' pixels in text_colour against the
// font's printable glyphs; '?' for a cell that matches none.
std::string screen_text(int row, int column, int length, int text_colour);

// Adds the input steps that let each of the next `count` error windows
// (c_error) end with a key: two empty polls, then Enter.
void answer_errors(int count = 1);

// Field by field equality of two graphics window records.
bool same_gwindow(const GWINDOW& a, const GWINDOW& b);

// Fixture: scripted host installed, library state reset, screen opened in
// 640 x 480 x 16.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    dev::ScriptedHost* scripted = nullptr;
};

}  // namespace test_support

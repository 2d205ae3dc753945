// The check of window numbers, the error window and its wait, and the
// restoring of the graphics state.
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

using namespace test_support;
using dev::Step;

namespace {

class Registry : public ScreenTest {};

struct CheckCase {
    int16_t window, mode;
    const char* name;
    int16_t result;
    const char* message;  // nullptr: no error
};

const CheckCase check_cases[] = {
    {0, GRAPHICS, "c_clear_window", 0, nullptr},
    {15, GRAPHICS, "c_clear_window", 0, nullptr},
    {0, TEXT, "c_set_twindow", 0, nullptr},
    {15, TEXT, "c_set_twindow", 0, nullptr},
    {16, GRAPHICS, "c_clear_window", 1,
     "c_clear_window:  graphics window 16 out of range 0 - 16.\n"},
    {-1, GRAPHICS, "c_get_border", 1, "c_get_border:  graphics window -1 out of range 0 - 16.\n"},
    {-1, TEXT, "c_set_twindow", 1, "c_set_twindow:  text window -1 out of range 0 - 16.\n"},
    {16, TEXT, "c_position_twindow", 1,
     "c_position_twindow:  text window 16 out of range 0 - 16.\n"},
    {3, 1, "c_get_border", 2,
     "c_get_border:  mode 1 should be either Manifest Constant GRAPHICS (0) or TEXT (4).\n"},
    // The window number is not looked at when the mode is wrong.
    {99, -4, "c_clear_window", 2,
     "c_clear_window:  mode -4 should be either Manifest Constant GRAPHICS (0) or TEXT (4).\n"},
};

TEST_F(Registry, CheckWindowAcceptsValidWindowsAndReportsTheRest) {
    for (const CheckCase& c : check_cases) {
        SCOPED_TRACE(testing::Message() << c.name << " window " << c.window << " mode " << c.mode);
        std::strcpy(error_text, "untouched");
        if (c.message) answer_errors();
        EXPECT_EQ(c_check_window(c.window, c.mode, c.name), c.result);
        EXPECT_STREQ(error_text, c.message ? c.message : "untouched");
        // An error waited for its key; a valid window did not poll at all.
        EXPECT_EQ(scripted->steps_left(), 0u);
    }
}

TEST_F(Registry, ErrorFormatCutsALongMessageToTheBuffer) {
    const std::string keyword(600, 'k');
    answer_errors();
    c_error_format("c_setgwin:  unrecorgnized keyword '%s'an", keyword.c_str());
    EXPECT_EQ(std::strlen(error_text), static_cast<size_t>(ERROR_TEXT_SIZE - 1));
    EXPECT_EQ(std::string(error_text, 35), "c_setgwin:  unrecorgnized keyword '");
}

// Something to cover with the error window: stripes in several colours over
// the lower half of the screen.
void paint_stripes() {
    dev::Raster& screen = dev::machine().screen;
    screen.set_viewport(0, 0, 639, 479);
    for (int16_t y = 240; y < 480; ++y) {
        screen.set_color(static_cast<int16_t>(1 + y % 14));
        screen.move_to(0, y);
        screen.line_to(639, static_cast<int16_t>(y - 100));
    }
}

TEST_F(Registry, ErrorShowsTheMessageInTextWindowZero) {
    paint_stripes();
    // No input: the wait runs out of steps while the window is shown.
    EXPECT_THROW(c_error("window 7 is free"), dev::ScriptExhausted);
    EXPECT_EQ(screen_text(28, 2, 24, 12), "Error - window 7 is free");
    EXPECT_EQ(screen_text(30, 21, 25, 12), "Enter any key to continue");
    // Frame of the error window: red border, light grey inside.
    EXPECT_EQ(pixel(0, 427), 4);
    EXPECT_EQ(pixel(639, 479), 4);
    EXPECT_EQ(pixel(3, 430), 7);
}

TEST_F(Registry, EachErrorReplacesThePreviousOne) {
    answer_errors();
    c_error("a long first message that fills the row");
    EXPECT_THROW(c_error("short"), dev::ScriptExhausted);
    EXPECT_EQ(screen_text(28, 2, 20, 12), "Error - short       ");
}

TEST_F(Registry, ErrorPutsBackTheScreenUnderTheWindow) {
    paint_stripes();
    const auto before = snapshot();
    answer_errors();
    c_error("c_map_gwindow: window 0 out of range\n");
    EXPECT_EQ(count_differences(before, snapshot()), 0);
    EXPECT_EQ(twindows[0].hidden, 1);
    EXPECT_EQ(twindows[0].saved, 0);
}

// ---- the wait for a key or a left press ----------------------------------

enum class Before { NOTHING, KEY_QUEUED, EXTENDED_KEY_QUEUED, LEFT_PRESSED };

struct WaitCase {
    const char* name;
    Before before;
    std::vector<Step> steps;
    bool ends;
};

const WaitCase wait_cases[] = {
    {"key typed during the wait", Before::NOTHING, {Step::idle(2), Step::key('a')}, true},
    {"extended key typed during the wait",
     Before::NOTHING,
     {Step::idle(2), Step::ext_key(59)},
     true},
    // The press arrives with the keyboard's poll; the driver's request
    // takes one more poll.
    {"left press during the wait",
     Before::NOTHING,
     {Step::idle(3), Step::press(MOUSE_LEFT), Step::idle(1)},
     true},
    {"left press and release during the wait",
     Before::NOTHING,
     {Step::idle(3), Step::press(MOUSE_LEFT), Step::release(MOUSE_LEFT)},
     true},
    // A click that came before the window showed (taken in by the wait's
    // first poll) is dropped, however it arrived.
    {"click queued before the window showed",
     Before::NOTHING,
     {Step::batch(2), Step::press(MOUSE_LEFT), Step::release(MOUSE_LEFT), Step::idle(8)},
     false},
    {"key queued before the call", Before::KEY_QUEUED, {Step::idle(8)}, false},
    {"extended key queued before the call", Before::EXTENDED_KEY_QUEUED, {Step::idle(8)}, false},
    {"left press before the call", Before::LEFT_PRESSED, {Step::idle(8)}, false},
    {"left press while old keys are dropped",
     Before::NOTHING,
     {Step::press(MOUSE_LEFT), Step::idle(8)},
     false},
    {"right press",
     Before::NOTHING,
     {Step::idle(2), Step::press(MOUSE_RIGHT), Step::release(MOUSE_RIGHT), Step::idle(6)},
     false},
    {"middle press",
     Before::NOTHING,
     {Step::idle(2), Step::press(MOUSE_MIDDLE), Step::idle(6)},
     false},
};

void prepare(Before before) {
    dev::Keyboard& keyboard = dev::machine().keyboard;
    switch (before) {
        case Before::NOTHING:
            break;
        case Before::KEY_QUEUED:
            keyboard.push('x');
            break;
        case Before::EXTENDED_KEY_QUEUED:
            keyboard.push(0);
            keyboard.push(72);
            break;
        case Before::LEFT_PRESSED:
            host().add(Step::press(MOUSE_LEFT));
            dev::pump();
            break;
    }
}

TEST_F(Registry, WaitEndsOnlyOnAKeyOrLeftPressMadeDuringIt) {
    for (const WaitCase& c : wait_cases) {
        SCOPED_TRACE(c.name);
        install_scripted_host();
        c_open_screen();
        mouse_reset();
        prepare(c.before);
        for (const Step& step : c.steps) host().add(step);
        if (c.ends) {
            EXPECT_NO_THROW(c_wait_any_key());
            EXPECT_EQ(host().steps_left(), 0u);
            EXPECT_TRUE(dev::machine().keyboard.empty());  // both codes of a key taken
        } else {
            EXPECT_THROW(c_wait_any_key(), dev::ScriptExhausted);
        }
    }
}

TEST_F(Registry, ErrorWaitConsumesTheKeyThatEndsIt) {
    scripted->add({Step::idle(2), Step::key('q'), Step::key('r')});
    c_error("message");
    EXPECT_EQ(scripted->steps_left(), 1u);
    EXPECT_TRUE(dev::machine().keyboard.empty());
}

// ---- graphics state ----------------------------------------------------------

TEST_F(Registry, RestoreGstatePutsBackColourAndSingleWindowViewport) {
    c_position_gwindow(1, 0.25, 0.75, 0.75, 0.25);
    dev::Raster& screen = dev::machine().screen;
    screen.set_viewport(0, 0, 639, 479);
    screen.set_color(2);
    current_color = 5;
    c_restore_gstate();
    EXPECT_EQ(screen.get_color(), 5);
    const GWINDOW& w = gwindows[1];
    EXPECT_EQ(current_viewport(), (Rect{w.dev_left, w.dev_top, w.dev_right, w.dev_bottom}));
}

TEST_F(Registry, RestoreGstateLeavesTheViewportWithSeveralWindowsActive) {
    c_position_gwindow(1, 0.25, 0.75, 0.75, 0.25);
    c_setgwin(8, "2d");
    ASSERT_EQ(single_gwindow, 0);
    dev::Raster& screen = dev::machine().screen;
    screen.set_viewport(10, 20, 30, 40);
    screen.set_color(3);
    c_restore_gstate();
    // Before any graphics colour is set, -1 selects the highest colour.
    EXPECT_EQ(screen.get_color(), 15);
    EXPECT_EQ(current_viewport(), (Rect{10, 20, 30, 40}));
}

}  // namespace

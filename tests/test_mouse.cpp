// The mouse interface over the scripted host: visibility, button counts and
// positions, pointer shapes, the text-pointer table, motion and handler.

#include <array>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using dev::Step;
using test_support::ScreenTest;

class MouseTest : public ScreenTest {};

bool pointer_shown() { return dev::machine().mouse.visibility() == 0; }

struct VisibilityCase {
    const char* ops;  // 's' mouse_show, 'h' mouse_hide
    bool visible;
};

class MouseVisibility : public ScreenTest, public ::testing::WithParamInterface<VisibilityCase> {};

// Starting from a visible pointer (one show after the reset).
TEST_P(MouseVisibility, ShowIssuesTwoShows) {
    mouse_show();
    ASSERT_TRUE(pointer_shown());
    for (const char* op = GetParam().ops; *op; ++op) *op == 's' ? mouse_show() : mouse_hide();
    EXPECT_EQ(pointer_shown(), GetParam().visible);
    EXPECT_EQ(scripted->pointer_visible(), GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(Sequences, MouseVisibility,
                         ::testing::Values(VisibilityCase{"h", false}, VisibilityCase{"hhs", true},
                                           VisibilityCase{"hhhs", false},
                                           VisibilityCase{"hhhss", true},
                                           VisibilityCase{"ss", true}));

TEST_F(MouseTest, ResetHidesThePointerAndReportsAMouse) {
    mouse_show();
    EXPECT_EQ(mouse_reset(), -1);
    EXPECT_FALSE(pointer_shown());
    EXPECT_FALSE(scripted->pointer_visible());
}

// Each request pumps the host once and gives the count since the last
// request, the button's state and where the last press (or release) was:
// two clicks that happen while only mouse_get_state polls are both counted
// by the next press request. Asked again, the count is empty and the
// position stays.
struct ButtonInfoCase {
    const char* name;
    std::vector<Step> steps;
    int polls;  // of mouse_get_state before the request, the button held at the last
    void (*request)(int16_t button, int16_t* state, int16_t* count, int16_t* x, int16_t* y);
    int16_t count, x, y;
};

const ButtonInfoCase button_infos[] = {
    {"PressesAndLastPressPosition",
     {Step::move(10, 20), Step::press(), Step::release(), Step::move(30, 40), Step::press(),
      Step::release(), Step::idle()},
     5,
     mouse_press_info,
     2,
     30,
     40},
    {"ReleasesAndLastReleasePosition",
     {Step::move(5, 6), Step::press(), Step::move(7, 8), Step::release(), Step::idle()},
     3,
     mouse_release_info,
     1,
     7,
     8},
};

class ButtonInfo : public ScreenTest, public ::testing::WithParamInterface<ButtonInfoCase> {};

TEST_P(ButtonInfo, CountsSinceTheLastRequest) {
    const ButtonInfoCase& c = GetParam();
    for (const Step& step : c.steps) scripted->add(step);
    int16_t b = 0, x = 0, y = 0;
    for (int i = 0; i < c.polls; ++i) mouse_get_state(&b, &x, &y);
    EXPECT_EQ(b, MOUSE_LEFT);
    int16_t state = -1, count = -1;
    c.request(MOUSE_LEFT, &state, &count, &x, &y);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);

    c.request(MOUSE_LEFT, &state, &count, &x, &y);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(scripted->steps_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Requests, ButtonInfo, ::testing::ValuesIn(button_infos),
                         [](const auto& info) { return std::string(info.param.name); });

// Button codes 1, 2 and 4 reach the driver as indices 0, 1 and 2.
TEST_F(MouseTest, EachButtonCodeNamesItsOwnButton) {
    const std::array<int16_t, 3> codes{MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE};
    for (int16_t pressed : codes) {
        scripted->add({Step::press(pressed), Step::release(pressed)});
        int16_t b = 0, x = 0, y = 0;
        mouse_get_state(&b, &x, &y);
        EXPECT_EQ(b, pressed);
        mouse_get_state(&b, &x, &y);
        for (int16_t asked : codes) {
            scripted->add(Step::idle());
            int16_t state = 0, count = 0;
            mouse_press_info(asked, &state, &count, &x, &y);
            EXPECT_EQ(count, asked == pressed ? 1 : 0)
                << "pressed " << pressed << " asked " << asked;
        }
    }
}

TEST_F(MouseTest, SetPositionAndRanges) {
    int16_t b = 0, x = 0, y = 0;
    mouse_set_position(50, 60);
    scripted->add(Step::idle());
    mouse_get_state(&b, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);

    mouse_set_x_range(100, 200);
    mouse_set_y_range(150, 160);
    scripted->add(Step::move(10, 400));
    mouse_get_state(&b, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 160);
}

struct ShapeCase {
    int16_t asked, expected;
};

class MouseShapes : public ScreenTest, public ::testing::WithParamInterface<ShapeCase> {};

// Shape 7 first, so that falling back to 0 is a visible change.
TEST_P(MouseShapes, IndexOutsideTheTableSelectsTheArrow) {
    const auto& shapes = dev::pointer_shapes();
    ASSERT_NE(shapes[7].cursor_mask, shapes[0].cursor_mask);
    mouse_set_graphics_cursor(7);
    mouse_set_graphics_cursor(GetParam().asked);
    const dev::PointerShape& want = shapes[GetParam().expected];
    const dev::PointerShape& got = dev::machine().mouse.shape();
    EXPECT_EQ(got.screen_mask, want.screen_mask);
    EXPECT_EQ(got.cursor_mask, want.cursor_mask);
    EXPECT_EQ(got.hot_x, want.hot_x);
    EXPECT_EQ(got.hot_y, want.hot_y);
    EXPECT_EQ(scripted->pointer_shape().cursor_mask, want.cursor_mask);
}

INSTANTIATE_TEST_SUITE_P(Indices, MouseShapes,
                         ::testing::Values(ShapeCase{10, 0}, ShapeCase{-1, 0}, ShapeCase{3, 3},
                                           ShapeCase{9, 9}, ShapeCase{0, 0}));

struct Words {
    uint16_t first, second;
    bool operator==(const Words&) const = default;
};

Words text_cursor(int16_t entry) {
    Words w{};
    mouse_get_text_cursor(entry, &w.first, &w.second);
    return w;
}

// The fixture has reset the mouse, so the table holds its start values.
TEST_F(MouseTest, TextPointerTableIsFilledOnceAndKeptAcrossResets) {
    EXPECT_EQ(text_cursor(0), (Words{0, 12}));
    EXPECT_EQ(text_cursor(1), (Words{0x77FF, 0x7700}));
    EXPECT_EQ(text_cursor(2), (Words{0x77FF, 0xEA00}));
    EXPECT_EQ(text_cursor(3), (Words{0x77FF, 0xEA00}));

    mouse_set_text_cursor(1, 0, 0x1111, 0x2222);  // no replace flag: kept
    EXPECT_EQ(text_cursor(1), (Words{0x77FF, 0x7700}));
    mouse_set_text_cursor(1, 1, 0x1234, 0x5678);
    mouse_reset();
    EXPECT_EQ(text_cursor(1), (Words{0x1234, 0x5678}));

    mouse_set_text_cursor(4, 1, 1, 2);  // outside the table: ignored
    mouse_set_text_cursor(-1, 1, 1, 2);
    EXPECT_EQ(text_cursor(4), (Words{0, 0}));
    mouse_set_text_cursor(1, 1, 0x77FF, 0x7700);
}

// The driver starts centred (320, 240); horizontal 8 and vertical 16
// mickeys per 8 pixels.
TEST_F(MouseTest, MotionCountsFollowMovesAndAreTaken) {
    int16_t dx = 0, dy = 0;
    scripted->add(Step::move(300, 300));
    mouse_get_motion(&dx, &dy);
    EXPECT_EQ(dx, -20);
    EXPECT_EQ(dy, 120);
    scripted->add(Step::idle());
    mouse_get_motion(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

// Whether the last button change came from a touch screen: a press or a
// release that changes the button's state sets it or clears it; moves,
// a press of a button already down and a release of one already up leave
// it; a reset clears it. Shift and the touch mark are kept apart.
struct TouchMarkCase {
    const char* name;
    std::vector<Step> steps;  // each taken by one mouse_get_state
    bool touch, shifted;
};

constexpr int16_t TOUCH = dev::BUTTON_TOUCH;

const TouchMarkCase touch_marks[] = {
    {"TouchPress", {{Step::PRESS, 1, TOUCH}}, true, false},
    {"MouseReleaseAfterTouchPress", {{Step::PRESS, 1, TOUCH}, Step::release()}, false, false},
    {"TouchReleaseAfterMousePress", {Step::press(), {Step::RELEASE, 1, TOUCH}}, true, false},
    {"MovesKeepIt", {{Step::PRESS, 1, TOUCH}, Step::move(9, 9), Step::move(3, 4)}, true, false},
    {"PressOfAHeldButtonIsNoChange", {Step::press(), {Step::PRESS, 1, TOUCH}}, false, false},
    {"ReleaseOfAnUpButtonIsNoChange",
     {{Step::PRESS, 1, TOUCH}, Step::release(), {Step::RELEASE, 1, TOUCH}},
     false,
     false},
    {"OtherButtonsCountToo", {{Step::PRESS, 1, TOUCH}, Step::press(MOUSE_RIGHT)}, false, false},
    {"ShiftedTouchPress", {{Step::PRESS, 1, TOUCH | dev::PRESS_SHIFT}}, true, true},
    {"ShiftedMousePress", {Step::shift_press()}, false, true},
};

class TouchMark : public ScreenTest, public ::testing::WithParamInterface<TouchMarkCase> {};

TEST_P(TouchMark, FollowsTheLastButtonChange) {
    const TouchMarkCase& c = GetParam();
    int16_t b = 0, x = 0, y = 0;
    for (const Step& step : c.steps) {
        scripted->add(step);
        mouse_get_state(&b, &x, &y);
    }
    EXPECT_EQ(dev::machine().mouse.last_change_touch(), c.touch);
    EXPECT_EQ(mouse_press_shifted() != 0, c.shifted);
    mouse_reset();
    EXPECT_FALSE(dev::machine().mouse.last_change_touch()) << "after a reset";
}

INSTANTIATE_TEST_SUITE_P(Changes, TouchMark, ::testing::ValuesIn(touch_marks),
                         [](const auto& info) { return std::string(info.param.name); });

// A pick's reach: a touch screen's press reaches its finger's breadth where
// that is wider than the mouse's; a mouse press keeps the mouse's.
TEST_F(MouseTest, ReachFollowsTheLastButtonChange) {
    struct Case {
        Step step;
        int16_t touch_reach, expected;
    };
    const Case cases[] = {{{Step::PRESS, 1, TOUCH}, 9, 9}, {Step::press(), 9, 3},
                          {{Step::PRESS, 1, TOUCH}, 2, 3}, {{Step::PRESS, 1, TOUCH}, 0, 3}};
    for (const Case& c : cases) {
        mouse_reset();
        dev::machine().mouse.set_touch_reach(c.touch_reach);
        int16_t b = 0, x = 0, y = 0;
        scripted->add(c.step);
        mouse_get_state(&b, &x, &y);
        EXPECT_EQ(dev::machine().mouse.reach(3), c.expected) << "touch reach " << c.touch_reach;
        scripted->add(Step::release());
        mouse_get_state(&b, &x, &y);
    }
    dev::machine().mouse.set_touch_reach(0);
}

std::vector<std::array<int16_t, 4>> handler_calls;

void record_handler(int16_t mask, int16_t buttons, int16_t x, int16_t y) {
    handler_calls.push_back({mask, buttons, x, y});
}

TEST_F(MouseTest, HandlerIsCalledOnMaskedEventsOnly) {
    handler_calls.clear();
    mouse_set_handler(2, record_handler);  // left presses only
    scripted->add({Step::move(40, 50), Step::press(), Step::release()});
    int16_t b = 0, x = 0, y = 0;
    for (int i = 0; i < 3; ++i) mouse_get_state(&b, &x, &y);
    ASSERT_EQ(handler_calls.size(), 1u);
    EXPECT_EQ(handler_calls[0], (std::array<int16_t, 4>{2, MOUSE_LEFT, 40, 50}));

    mouse_set_handler(0, nullptr);
    scripted->add({Step::press()});
    mouse_get_state(&b, &x, &y);
    EXPECT_EQ(handler_calls.size(), 1u);
}

}  // namespace

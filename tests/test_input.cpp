// The machine's input side: mouse driver, keyboard, scripted host, event
// pump, video modes, the way out of the process and frame conversion.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "device.h"
#include "frame_convert.h"
#include "scripted_host.h"

namespace {

using dev::InputEvent;
using dev::Step;

InputEvent move(int16_t x, int16_t y) { return {.kind = InputEvent::MOVE, .x = x, .y = y}; }
// Buttons are given as bits, not as indexes: press(1), press(2) and press(4) are later read back
// through press_info(0), press_info(1) and press_info(2). A press or release carries no position;
// the driver uses the one from the last move.
InputEvent press(int16_t button) { return {.kind = InputEvent::PRESS, .button = button}; }
InputEvent release(int16_t button) { return {.kind = InputEvent::RELEASE, .button = button}; }

// Delivers whole batches of events, one batch per poll, as a desktop host
// does when several events arrive between two polls.
class BatchHost : public dev::Host {
public:
    // Must be filled before the host is moved into install_host, as the tests keep no pointer to
    // it afterwards. A batch with no events would be a quiet poll; an empty deque is the end of
    // input.
    std::deque<std::vector<InputEvent>> batches;

    // Accepts any mode and leaves the configuration as it was given.
    bool set_mode(int16_t, dev::VideoConfig&) override { return true; }
    void restore_mode() override {}
    // Appends to the caller's vector and leaves what it holds. The check comes first because
    // front() on an empty deque is undefined, and the throw turns a poll too many into a visible
    // failure instead of an endless wait.
    void poll(std::vector<InputEvent>& events) override {
        if (batches.empty()) throw dev::ScriptExhausted();
        events.insert(events.end(), batches.front().begin(), batches.front().end());
        batches.pop_front();
    }
    void present(const dev::Raster&) override {}
    void set_pointer_visible(bool) override {}
    void set_pointer_shape(const dev::PointerShape&) override {}
    void set_pointer_position(int16_t, int16_t) override {}
    // Must not return, so the status travels out as an exception that a test can catch.
    [[noreturn]] void end_process(int status) override { throw dev::ProcessEnded{status}; }
};

// A scripted host installed in the machine, the driver reset on it.
class MachineTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
    // reset comes after the install so that the driver starts out on this host: pointer hidden and
    // centred, counts at zero.
    void SetUp() override {
        auto owned = std::make_unique<dev::ScriptedHost>();
        host = owned.get();
        dev::install_host(std::move(owned));
        mouse().reset();
    }
    // on_end survives the installation of a new host, so the next SetUp would not clear it. A
    // lambda that captured a test's locals would then be left behind with dangling references.
    // on_quit needs no such care, because install_host puts back its default.
    void TearDown() override { dev::machine().on_end = nullptr; }

    static dev::MouseDriver& mouse() { return dev::machine().mouse; }
    static dev::Keyboard& keyboard() { return dev::machine().keyboard; }
    // With the scripted host, a step takes one pump, except that idle(n) takes n of them, so n is
    // normally the number of steps the test wants played.
    static void pump_times(int n) {
        for (int i = 0; i < n; ++i) dev::pump();
    }

    // Not owned: the machine holds the host. Tests that install another host leave this pointer
    // alone from then on.
    dev::ScriptedHost* host = nullptr;
};

// ---------------------------------------------------------------- mouse

TEST_F(MachineTest, ResetHidesCentresAndSetsTheArrow) {
    // Makes the pointer visible and moves it off centre, so that the reset has something to undo.
    mouse().show();
    mouse().apply(move(10, 10));
    EXPECT_EQ(mouse().reset(), -1);
    // Starts at values the driver should not report here, so a get_state that wrote nothing would
    // fail the checks below.
    int16_t buttons = -1, x = -1, y = -1;
    mouse().get_state(buttons, x, y);
    EXPECT_EQ(buttons, 0);
    // No video mode is set yet, and the driver then works on a 640 by 480 area, whose centre is
    // (320, 240).
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(mouse().visibility(), -1);
    EXPECT_FALSE(host->pointer_visible());
    EXPECT_EQ(host->pointer_shape().screen_mask, dev::pointer_shapes()[0].screen_mask);
    EXPECT_EQ(host->pointer_shape().hot_x, 1);
}

// Starting from a visible pointer: hides, then shows (the library's show
// issues two driver shows).
struct VisibilityCase {
    // The hides are all made before the shows; counter is what visibility() must return at the
    // end.
    int hides, shows;
    bool visible;
    int16_t counter;
};

class MouseVisibility : public MachineTest, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(MouseVisibility, CounterDecidesWhatTheHostShows) {
    const VisibilityCase c = GetParam();
    // The reset left the counter at -1, so this one show brings it to 0, where the pointer is
    // visible.
    mouse().show();
    ASSERT_TRUE(host->pointer_visible());
    // Each hide takes one off the counter and each show adds one, but not past 0. With 3 hides and
    // 2 shows it goes 0, -3, -1, and the pointer stays hidden.
    for (int i = 0; i < c.hides; ++i) mouse().hide();
    for (int i = 0; i < c.shows; ++i) mouse().show();
    EXPECT_EQ(mouse().visibility(), c.counter);
    EXPECT_EQ(host->pointer_visible(), c.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, MouseVisibility,
    ::testing::Values(VisibilityCase{2, 2, true, 0},    // two hides, one library show
                      VisibilityCase{3, 2, false, -1},  // three hides, one library show
                      VisibilityCase{1, 0, false, -1},
                      VisibilityCase{0, 4, true, 0},  // never above 0
                      VisibilityCase{4, 1, false, -3}));

TEST_F(MachineTest, ShowsBeyondVisibleDoNotAbsorbAHide) {
    // The first show takes the counter from -1 to 0 and the other four leave it there, so one hide
    // gives -1. Without the cap it would reach 4, and the hide would leave it at 3 with the
    // pointer still on screen.
    for (int i = 0; i < 5; ++i) mouse().show();
    mouse().hide();
    EXPECT_FALSE(host->pointer_visible());
}

TEST_F(MachineTest, PressInfoEmptiesTheCountButKeepsTheLastPosition) {
    // The press happens at (100, 50) and the release at (200, 60), so the recorded positions show
    // which move each belongs to.
    host->add({Step::move(100, 50), Step::press(1), Step::move(200, 60), Step::release(1)});
    pump_times(4);
    auto first = mouse().press_info(0);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(first.x, 100);
    EXPECT_EQ(first.y, 50);
    auto second = mouse().press_info(0);
    EXPECT_EQ(second.count, 0);
    EXPECT_EQ(second.x, 100);
    EXPECT_EQ(second.y, 50);
    // Releases have their own count and position, which the two reads of the press data have not
    // touched.
    auto up = mouse().release_info(0);
    EXPECT_EQ(up.count, 1);
    EXPECT_EQ(up.x, 200);
    EXPECT_EQ(up.y, 60);
    EXPECT_EQ(mouse().release_info(0).count, 0);
}

// What the driver shows after each pump.
struct Seen {
    int16_t buttons, x, y;
    // Lets EXPECT_EQ compare single states as well as whole vectors of them.
    bool operator==(const Seen&) const = default;
};

// Goes to the machine directly instead of through the fixture, because a free function has no
// access to its protected members.
Seen driver_now() {
    Seen seen{};
    dev::machine().mouse.get_state(seen.buttons, seen.x, seen.y);
    return seen;
}

// Events that reach the machine in one poll are applied over several pumps:
// moves up to a button change, then the change alone, so a loop that reads
// the button state sees each press and release where it happened. The host
// is polled again only when nothing waits (an empty BatchHost throws).
TEST_F(MachineTest, OnePollIsAppliedOneButtonChangeAtATime) {
    auto owned = std::make_unique<BatchHost>();
    owned->batches.push_back({move(30, 40), press(1), release(1), press(2)});
    dev::install_host(std::move(owned));
    mouse().reset();
    // The first pump applies the move and stops before the press; the next three take one button
    // change each. If they were merged, the press and release of button 1 would cancel out and a
    // polling loop would miss the click.
    const std::vector<Seen> want = {{0, 30, 40}, {1, 30, 40}, {0, 30, 40}, {2, 30, 40}};
    for (size_t i = 0; i < want.size(); ++i) {
        dev::pump();
        EXPECT_EQ(driver_now(), want[i]) << "after pump " << i + 1;
    }
    auto down = mouse().press_info(0);
    // state is the buttons held now, which is 2, while count and position describe the earlier
    // press of button 1.
    EXPECT_EQ(down.state, 2);
    EXPECT_EQ(down.count, 1);
    EXPECT_EQ(down.x, 30);
    EXPECT_EQ(down.y, 40);
    EXPECT_EQ(mouse().release_info(0).count, 1);
    EXPECT_EQ(mouse().press_info(1).count, 1);
    EXPECT_EQ(mouse().press_info(2).count, 0);
    // Four pumps used up the only batch, so the fifth has to poll and the host throws. This shows
    // that no event was left waiting.
    EXPECT_THROW(dev::pump(), dev::ScriptExhausted);
}

// Two clicks in one poll are two presses and two releases, each seen.
TEST_F(MachineTest, TwoClicksInOnePollAreTwoClicks) {
    auto owned = std::make_unique<BatchHost>();
    owned->batches.push_back({press(1), release(1), press(1), release(1)});
    dev::install_host(std::move(owned));
    mouse().reset();
    int downs = 0, ups = 0;
    int16_t was = 0;
    for (int i = 0; i < 4; ++i) {
        dev::pump();
        const int16_t now = driver_now().buttons;
        // Counts the edges between successive pumps: 0 to 1 is a press, 1 to 0 a release. Were two
        // changes applied in one pump, the state would look unchanged and the sum would fall short
        // of 2.
        downs += now == 1 && was == 0;
        ups += now == 0 && was == 1;
        was = now;
    }
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(mouse().press_info(0).count, 2);
    EXPECT_EQ(mouse().release_info(0).count, 2);
}

TEST_F(MachineTest, ButtonsAreCountedPerButtonOnChangesOnly) {
    // The repeated press(1) and release(1) change nothing and are not counted. release(8) names no
    // button of the driver, and press(3) has two bits set, so neither has an effect. Only button 4
    // is left held, and it was pressed once.
    for (auto e : {press(1), press(1), press(4), release(1), release(1), release(8), press(3)})
        mouse().apply(e);
    EXPECT_EQ(mouse().press_info(0).count, 1);
    EXPECT_EQ(mouse().release_info(0).count, 1);
    EXPECT_EQ(mouse().press_info(2).count, 1);
    EXPECT_EQ(mouse().press_info(1).count, 0);
    int16_t buttons = 0, x = 0, y = 0;
    mouse().get_state(buttons, x, y);
    EXPECT_EQ(buttons, 4);
}

TEST_F(MachineTest, ButtonIndexOutsideTheDriverReportsNothing) {
    mouse().apply(press(1));
    // Indexes 0 to 2 are the valid ones. Outside them the count is 0, but state still tells the
    // buttons held, here 1.
    for (int16_t index : {-1, 3, 4, 100}) {
        auto info = mouse().press_info(index);
        EXPECT_EQ(info.count, 0) << index;
        EXPECT_EQ(info.state, 1) << index;
        EXPECT_EQ(mouse().release_info(index).count, 0) << index;
    }
    // The queries with bad indexes must not have emptied a real button's count.
    EXPECT_EQ(mouse().press_info(0).count, 1);
}

struct ClampCase {
    int16_t x, y, want_x, want_y;
};

class MouseClamp : public MachineTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(MouseClamp, PositionsStayInsideTheRanges) {
    const ClampCase c = GetParam();
    mouse().set_x_range(100, 200);
    // The limits are put in order, so this means 50 to 150, the same as set_y_range(50, 150).
    mouse().set_y_range(150, 50);  // given the wrong way round
    mouse().apply(move(c.x, c.y));
    int16_t buttons = 0, x = 0, y = 0;
    mouse().get_state(buttons, x, y);
    EXPECT_EQ(x, c.want_x);
    EXPECT_EQ(y, c.want_y);
    // A position set by the program is held to the same ranges as one that comes from an event.
    mouse().set_position(c.x, c.y);
    mouse().get_state(buttons, x, y);
    EXPECT_EQ(x, c.want_x);
    EXPECT_EQ(y, c.want_y);
}

// The cases cover both corners, one axis out of range while the other stays, the extremes of
// int16_t, where careless arithmetic would wrap, and a point inside that must not be altered.
INSTANTIATE_TEST_SUITE_P(Edges, MouseClamp,
                         ::testing::Values(ClampCase{0, 0, 100, 50}, ClampCase{300, 400, 200, 150},
                                           ClampCase{150, -5, 150, 50},
                                           ClampCase{-32768, 32767, 100, 150},
                                           ClampCase{120, 70, 120, 70}));

TEST_F(MachineTest, ResetTakesTheRangesFromTheScreen) {
    // With no mode set the ranges are 0 to 639 and 0 to 479, so (700, 500) ends on the last pixel
    // of each axis.
    mouse().apply(move(700, 500));
    int16_t buttons = 0, x = 0, y = 0;
    mouse().get_state(buttons, x, y);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);

    // This mode's screen is 320 by 200. The reset that follows takes the new size: the centre
    // becomes (160, 100) and the far corner (319, 199).
    ASSERT_EQ(dev::set_video_mode(0x0D), 0x0D);
    mouse().reset();
    mouse().get_state(buttons, x, y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    mouse().apply(move(400, 300));
    mouse().get_state(buttons, x, y);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 199);
}

TEST_F(MachineTest, NarrowingARangePullsThePointerIn) {
    // The pointer stands at x 320 after the reset. Lowering the right edge to 100 moves it at
    // once, without waiting for a mouse event.
    mouse().set_x_range(0, 100);
    int16_t buttons = 0, x = 0, y = 0;
    mouse().get_state(buttons, x, y);
    EXPECT_EQ(x, 100);
}

TEST_F(MachineTest, MotionCountsInMickeysAtTheRatio) {
    int16_t dx = 0, dy = 0;
    // Both axes move 10 pixels, right and up: 10 * 8 / 8 = 10 mickeys across and -10 * 16 / 8 =
    // -20 down.
    mouse().apply(move(330, 230));  // from the centre (320, 240)
    mouse().get_motion(dx, dy);
    EXPECT_EQ(dx, 10);   // 8 mickeys per 8 pixels
    EXPECT_EQ(dy, -20);  // 16 mickeys per 8 pixels
    // Reading the motion empties it, so a second read with no move between gives zero.
    mouse().get_motion(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);

    mouse().set_ratio(4, 12);
    mouse().apply(move(333, 231));
    mouse().get_motion(dx, dy);
    EXPECT_EQ(dx, 1);  // 1.5 mickeys: the half is kept
    EXPECT_EQ(dy, 1);  // 1.5
    // One pixel each way is 0.5 and 1.5 mickeys. If the halves left by the previous read were
    // dropped, the result would be 0 and 1 instead of 1 and 2.
    mouse().apply(move(334, 232));
    mouse().get_motion(dx, dy);
    EXPECT_EQ(dx, 1);  // 0.5 kept + 0.5
    EXPECT_EQ(dy, 2);  // 0.5 kept + 1.5
}

TEST_F(MachineTest, HandlerIsCalledFromThePumpWithTheEventsOfItsMask) {
    struct Call {
        int16_t mask, buttons, x, y;
    };
    std::vector<Call> calls;
    // The mask takes moves (1), presses of the first button (2) and its releases (4). The handler
    // captures locals by reference, so it must not be called after the test; the reset in the next
    // SetUp removes it.
    mouse().set_handler(1 | 2 | 4, [&](int16_t m, int16_t b, int16_t x, int16_t y) {
        calls.push_back({m, b, x, y});
    });
    host->add({Step::move(10, 20), Step::press(2), Step::press(1), Step::move(10, 20),
               Step::release(1), Step::release(2)});
    pump_times(6);
    // Six events give three calls. Both changes of button 2 are outside the mask, and the second
    // move to (10, 20) goes nowhere. Button 2 is held meanwhile, which is why the last two calls
    // see buttons 3 and 2.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].mask, 1);
    EXPECT_EQ(calls[0].x, 10);
    EXPECT_EQ(calls[0].y, 20);
    EXPECT_EQ(calls[1].mask, 2);
    EXPECT_EQ(calls[1].buttons, 3);
    EXPECT_EQ(calls[2].mask, 4);
    EXPECT_EQ(calls[2].buttons, 2);

    mouse().reset();  // a reset disables the handler
    mouse().apply(move(50, 50));
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(MachineTest, HandlerMayReplaceItself) {
    int first = 0, second = 0;
    // The running handler installs its successor, so the driver must keep the old callable alive
    // until it returns. The first move reaches only the old handler and the second only the new
    // one.
    mouse().set_handler(1, [&](int16_t, int16_t, int16_t, int16_t) {
        ++first;
        mouse().set_handler(1, [&](int16_t, int16_t, int16_t, int16_t) { ++second; });
    });
    mouse().apply(move(1, 1));
    mouse().apply(move(2, 2));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(MachineTest, ShapeGoesToTheHost) {
    mouse().set_shape(dev::pointer_shapes()[7]);
    EXPECT_EQ(host->pointer_shape().cursor_mask, dev::pointer_shapes()[7].cursor_mask);
    EXPECT_EQ(host->pointer_shape().hot_x, 7);
    EXPECT_EQ(host->pointer_shape().hot_y, 7);
}

TEST(PointerShapes, HotSpotsSitOnTheDrawnPointer) {
    // Indexed in step with the shape table, so a shape added there needs its hot spot added here
    // too.
    constexpr std::array<std::pair<int, int>, 10> hot = {
        {{1, 1}, {5, 0}, {0, 3}, {6, 7}, {5, 0}, {7, 4}, {7, 4}, {7, 7}, {1, 1}, {1, 1}}};
    const auto& shapes = dev::pointer_shapes();
    for (size_t i = 0; i < shapes.size(); ++i) {
        const auto& s = shapes[i];
        EXPECT_EQ(s.hot_x, hot[i].first) << i;
        EXPECT_EQ(s.hot_y, hot[i].second) << i;
        // The leftmost pixel of a row is the highest bit: a hot_x of 5 gives 0x8000 >> 5 = 0x0400.
        // A clear bit in the screen mask means that the pointer covers that pixel.
        const unsigned bit = 0x8000u >> s.hot_x;
        EXPECT_EQ(s.screen_mask[s.hot_y] & bit, 0u)
            << "hot spot of shape " << i << " is transparent";
        // The driver ANDs the screen mask with the picture and XORs the cursor mask over it, so a
        // bit set in both would invert the background instead of drawing a colour.
        for (size_t row = 0; row < 16; ++row)
            EXPECT_EQ(s.screen_mask[row] & s.cursor_mask[row], 0)
                << "inverted pixel in shape " << i;
    }
}

TEST(PointerShapes, AllDifferExceptTheTwoSpareArrows) {
    const auto& shapes = dev::pointer_shapes();
    // Starting j after i compares each pair once. The loop stops at 8 because the last two shapes
    // repeat the first on purpose.
    for (size_t i = 0; i < 8; ++i)
        for (size_t j = i + 1; j < 8; ++j)
            EXPECT_NE(shapes[i].screen_mask, shapes[j].screen_mask) << i << " " << j;
    for (size_t i : {8u, 9u}) {
        EXPECT_EQ(shapes[i].screen_mask, shapes[0].screen_mask);
        EXPECT_EQ(shapes[i].cursor_mask, shapes[0].cursor_mask);
    }
}

// ---------------------------------------------------------------- keyboard

TEST_F(MachineTest, ExtendedKeyArrivesAsZeroThenItsCode) {
    // ext_key is one step that delivers two key events in the same poll, 0 and then 72. That is
    // why steps_left stays at 1 over both reads.
    host->add({Step::ext_key(72), Step::key(13)});
    EXPECT_EQ(keyboard().read_key(), 0);
    EXPECT_EQ(host->steps_left(), 1u);
    EXPECT_EQ(keyboard().read_key(), 72);  // already queued: no poll
    EXPECT_EQ(host->steps_left(), 1u);
    EXPECT_EQ(keyboard().read_key(), 13);
}

TEST_F(MachineTest, KeyWaitingPumpsOnlyWhenTheQueueIsEmpty) {
    keyboard().push('x');
    EXPECT_TRUE(keyboard().key_waiting());  // an empty script would throw on a poll
    EXPECT_EQ(keyboard().read_key(), 'x');
    // The first key_waiting spends its single pump on the idle step and answers false; it does not
    // wait. The second call pumps again and finds the key.
    host->add({Step::idle(1), Step::key('y')});
    EXPECT_FALSE(keyboard().key_waiting());
    EXPECT_TRUE(keyboard().key_waiting());
    EXPECT_EQ(keyboard().read_key(), 'y');
    EXPECT_THROW(keyboard().key_waiting(), dev::ScriptExhausted);
}

TEST_F(MachineTest, ReadKeyWaitsThroughIdlePollsAndTypedText) {
    host->add(Step::idle(3));
    host->type("Hi!");
    EXPECT_EQ(keyboard().read_key(), 'H');
    EXPECT_EQ(keyboard().read_key(), 'i');
    EXPECT_EQ(keyboard().read_key(), '!');
    // read_key pumps until a key is queued and no further: a pump after the last character would
    // have thrown.
    EXPECT_EQ(host->steps_left(), 0u);
}

// ---------------------------------------------------------------- scripted host

TEST(ScriptedHost, PollsPastTheScriptThrow) {
    dev::ScriptedHost host;
    host.add(Step::key('a'));
    std::vector<InputEvent> events;
    host.poll(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::KEY);
    EXPECT_EQ(events[0].code, 'a');
    EXPECT_THROW(host.poll(events), dev::ScriptExhausted);
}

// The pair holds the argument of idle and the number of polls that must come back empty.
class IdleSteps : public ::testing::TestWithParam<std::pair<int16_t, int>> {};

TEST_P(IdleSteps, DeliverNothingForTheirPolls) {
    const auto [n, empty_polls] = GetParam();
    dev::ScriptedHost host;
    host.add({Step::idle(n), Step::move(5, 6)});
    std::vector<InputEvent> events;
    for (int i = 0; i < empty_polls; ++i) {
        host.poll(events);
        EXPECT_TRUE(events.empty()) << "poll " << i;
    }
    host.poll(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::MOVE);
    EXPECT_EQ(events[0].x, 5);
    EXPECT_EQ(events[0].y, 6);
}

// idle(0) still costs one poll, just like idle(1); a step cannot be skipped for free.
INSTANTIATE_TEST_SUITE_P(Counts, IdleSteps,
                         ::testing::Values(std::pair<int16_t, int>{1, 1},
                                           std::pair<int16_t, int>{4, 4},
                                           std::pair<int16_t, int>{0, 1}));

TEST(ScriptedHost, StepsBecomeEvents) {
    dev::ScriptedHost host;
    host.add({Step::press(2), Step::release(4), Step::quit(), Step::ext_key(59)});
    std::vector<InputEvent> events;
    // The polls append to one vector. Four steps make five events, because the extended key adds
    // its leading 0 and then 59.
    for (int i = 0; i < 4; ++i) host.poll(events);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, InputEvent::PRESS);
    EXPECT_EQ(events[0].button, 2);
    EXPECT_EQ(events[1].kind, InputEvent::RELEASE);
    EXPECT_EQ(events[1].button, 4);
    EXPECT_EQ(events[2].kind, InputEvent::QUIT);
    EXPECT_EQ(events[3].code, 0);
    EXPECT_EQ(events[4].code, 59);
}

TEST_F(MachineTest, RefusedModesAreNotSet) {
    // The host now takes mode 6 only. The refused 0x12 must return 0 and leave both the video
    // configuration and the screen's own at mode 0.
    host->accept_only({6});
    EXPECT_EQ(dev::set_video_mode(0x12), 0);
    EXPECT_EQ(dev::get_video_config().mode, 0);
    EXPECT_EQ(dev::machine().screen.config().mode, 0);
    ASSERT_EQ(dev::set_video_mode(6), 6);
    const dev::VideoConfig& cfg = dev::get_video_config();
    EXPECT_EQ(cfg.mode, 6);
    EXPECT_EQ(cfg.width, 640);
    EXPECT_EQ(cfg.height, 200);
    EXPECT_EQ(cfg.colours, 2);
    EXPECT_EQ(cfg.text_columns, 80);

    // An empty list refuses every mode; it does not lift the restriction.
    host->accept_only({});
    EXPECT_EQ(dev::set_video_mode(6), 0);
}

TEST_F(MachineTest, UnknownModesAreRefusedWhateverTheHost) {
    for (int16_t mode : {0, 1, 3, 0x13, 0x11}) EXPECT_EQ(dev::set_video_mode(mode), 0) << mode;
    EXPECT_EQ(dev::get_video_config().mode, 0);
}

TEST_F(MachineTest, ReportedColoursReplaceTheModes) {
    // The report holds for this one mode and replaces only its colour count: the height stays 350,
    // and mode 0x12 keeps its 16 colours.
    host->report_colours(0x10, 4);
    ASSERT_EQ(dev::set_video_mode(0x10), 0x10);
    EXPECT_EQ(dev::get_video_config().colours, 4);
    EXPECT_EQ(dev::get_video_config().height, 350);
    ASSERT_EQ(dev::set_video_mode(0x12), 0x12);
    EXPECT_EQ(dev::get_video_config().colours, 16);
}

TEST_F(MachineTest, RestoringGivesTheScreenBack) {
    ASSERT_EQ(dev::set_video_mode(0x12), 0x12);
    // -1 asks for the original screen back. The configuration is cleared along with it, so no size
    // from the old mode lingers.
    dev::set_video_mode(-1);
    EXPECT_TRUE(host->mode_restored());
    EXPECT_EQ(dev::get_video_config().mode, 0);
    EXPECT_EQ(dev::get_video_config().width, 0);
    EXPECT_EQ(dev::machine().screen.config().mode, 0);
}

// ---------------------------------------------------------------- pump

TEST_F(MachineTest, PumpPresentsOnlyChangedFrames) {
    ASSERT_EQ(dev::set_video_mode(0x12), 0x12);
    // Six pumps follow, so ten idle polls keep the script from running out.
    host->add(Step::idle(10));
    dev::pump();  // whatever opening the screen left to show
    const int opened = host->presents();
    pump_times(2);
    EXPECT_EQ(host->presents(), opened);

    dev::Raster& screen = dev::machine().screen;
    screen.set_color(15);
    screen.rectangle(dev::RECT_FILL, 0, 0, 9, 9);
    pump_times(3);
    // The drawing marks the screen dirty. The first of the three pumps presents it and clears the
    // mark, so the other two have nothing to show.
    EXPECT_EQ(host->presents(), opened + 1);
    EXPECT_FALSE(screen.dirty());
}

TEST_F(MachineTest, EventsOfOnePollApplyInOrder) {
    auto owned = std::make_unique<BatchHost>();
    owned->batches.push_back({move(5, 5),
                              press(1),
                              move(50, 60),
                              move(70, 80),
                              release(1),
                              {.kind = InputEvent::KEY, .code = 'k'},
                              move(90, 90)});
    dev::install_host(std::move(owned));
    mouse().reset();
    // The moves before a change are applied together; the key goes with
    // whatever pump reaches it.
    const std::vector<Seen> want = {{0, 5, 5}, {1, 5, 5}, {1, 70, 80}, {0, 70, 80}, {0, 90, 90}};
    // The third pump applies two moves, (50, 60) and (70, 80), and stops before the release. The
    // key stands behind the release, so it is queued only in the fifth pump, together with the
    // last move.
    for (size_t i = 0; i < want.size(); ++i) {
        dev::pump();
        EXPECT_EQ(driver_now(), want[i]) << "after pump " << i + 1;
        EXPECT_EQ(keyboard().empty(), i < 4) << "after pump " << i + 1;
    }
    EXPECT_EQ(mouse().press_info(0).x, 5);
    auto up = mouse().release_info(0);
    // The release keeps the position of its own moment, although the pointer has since moved on to
    // (90, 90).
    EXPECT_EQ(up.x, 70);
    EXPECT_EQ(up.y, 80);
    EXPECT_EQ(keyboard().read_key(), 'k');
}

// A nested pump (from a driver handler) goes on with the next event in
// order; nothing is applied twice or out of order.
TEST_F(MachineTest, PumpNestedInAHandlerKeepsTheOrder) {
    auto owned = std::make_unique<BatchHost>();
    owned->batches.push_back({move(10, 10), press(1), move(20, 20), release(1)});
    dev::install_host(std::move(owned));
    mouse().reset();
    std::vector<Seen> calls;
    bool nested = false;
    mouse().set_handler(1 | 2 | 4, [&](int16_t, int16_t b, int16_t x, int16_t y) {
        // Recorded before the nested pump, otherwise the press would be listed ahead of the move
        // that led to it.
        calls.push_back({b, x, y});
        // Only the first call pumps. Without the flag each call would pump again, and the chain
        // would end in an exhausted script.
        if (!nested) {
            nested = true;
            dev::pump();
        }
    });
    dev::pump();  // the move; the nested pump takes the press
    dev::pump();  // the release: the outer pump had stopped before it
    const std::vector<Seen> want = {{0, 10, 10}, {1, 10, 10}, {1, 20, 20}, {0, 20, 20}};
    EXPECT_EQ(calls, want);
    EXPECT_THROW(dev::pump(), dev::ScriptExhausted);
}

// Keys that reached the machine are dropped, wherever they wait; the mouse
// events among them stay queued in order.
TEST_F(MachineTest, DiscardKeysDropsQueuedAndWaitingKeysOnly) {
    auto owned = std::make_unique<BatchHost>();
    owned->batches.push_back({{.kind = InputEvent::KEY, .code = 'a'},
                              press(1),
                              {.kind = InputEvent::KEY, .code = 'b'},
                              release(1),
                              {.kind = InputEvent::KEY, .code = 'c'}});
    owned->batches.push_back({{.kind = InputEvent::KEY, .code = 'd'}});
    dev::install_host(std::move(owned));
    mouse().reset();
    dev::pump();  // 'a' and the press
    EXPECT_EQ(driver_now().buttons, 1);
    // Empties the keyboard queue of 'a' and takes 'b' and 'c' out of the events still waiting in
    // the machine. The release between them must survive, or the button would stay down.
    dev::discard_keys();
    EXPECT_TRUE(keyboard().empty());
    dev::pump();  // the release; 'b' dropped
    EXPECT_EQ(driver_now().buttons, 0);
    EXPECT_EQ(mouse().release_info(0).count, 1);
    // 'd' was still with the host when the keys were discarded, so it is not lost. Had 'c' been
    // kept, it would come out here first.
    EXPECT_EQ(keyboard().read_key(), 'd');
}

// The catch-up before a wait applies everything at once.
TEST_F(MachineTest, CatchUpAppliesEverythingWaiting) {
    auto owned = std::make_unique<BatchHost>();
    owned->batches.push_back({move(5, 6), press(1), release(1), press(2)});
    dev::install_host(std::move(owned));
    mouse().reset();
    // Polls the host once and applies the whole batch without stopping at button changes. The
    // click of button 1 is therefore never seen in the state, only in the counts checked below.
    dev::catch_up();
    EXPECT_EQ(driver_now(), (Seen{2, 5, 6}));
    EXPECT_EQ(mouse().press_info(0).count, 1);
    EXPECT_EQ(mouse().release_info(0).count, 1);
    EXPECT_THROW(dev::pump(), dev::ScriptExhausted);
}

TEST_F(MachineTest, QuitCallsOnQuit) {
    int quits = 0;
    // A replaced on_quit may return, and the pump then carries on as usual; the key after the quit
    // still arrives.
    dev::machine().on_quit = [&] { ++quits; };
    host->add({Step::quit(), Step::key('a')});
    dev::pump();
    EXPECT_EQ(quits, 1);
    dev::pump();
    EXPECT_EQ(keyboard().read_key(), 'a');
}

TEST_F(MachineTest, QuitEndsWithStatusOneByDefault) {
    host->add(Step::quit());
    try {
        // The default on_quit ends the process, which the scripted host turns into an exception,
        // so control must not reach the next statement.
        dev::pump();
        FAIL() << "the process did not end";
    } catch (const dev::ProcessEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
}

TEST_F(MachineTest, EndProcessRunsOnEndThenTheHostEnds) {
    std::vector<int> order;
    dev::machine().on_end = [&] { order.push_back(1); };
    try {
        // on_end records 1 before the host throws and the catch block records 2, so the vector
        // shows both the order and that on_end ran once.
        dev::end_process(7);
    } catch (const dev::ProcessEnded& ended) {
        order.push_back(2);
        EXPECT_EQ(ended.status, 7);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(MachineTest, InstallingAHostResetsTheMachineButKeepsOnEnd) {
    bool ended = false;
    dev::machine().on_end = [&] { ended = true; };
    // From here to the button press, each part of the machine is put into a state that differs
    // from its start, so the checks after the install can tell what was reset.
    dev::machine().on_quit = [] {};
    ASSERT_EQ(dev::set_video_mode(0x12), 0x12);
    keyboard().push('q');
    mouse().show();
    mouse().apply(press(1));

    auto fresh = std::make_unique<dev::ScriptedHost>();
    fresh->add(Step::quit());
    dev::install_host(std::move(fresh));
    EXPECT_EQ(dev::get_video_config().mode, 0);
    EXPECT_EQ(dev::machine().screen.config().mode, 0);
    EXPECT_TRUE(keyboard().empty());
    EXPECT_EQ(mouse().visibility(), -1);
    EXPECT_EQ(mouse().press_info(0).count, 0);
    // The quit step would do nothing if the empty on_quit had stayed. The default ends the process
    // instead and runs the kept on_end on its way, which sets ended.
    EXPECT_THROW(dev::pump(), dev::ProcessEnded);  // on_quit back to its default
    EXPECT_TRUE(ended);
}

// ---------------------------------------------------------------- frames

TEST(FrameConvert, SixteenColourModesShowTheStandardPalette) {
    constexpr std::array<uint32_t, 16> rgb = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int16_t mode : {0x12, 0x10, 0x0E, 0x0D}) {
        const dev::ColourTable table = dev::colour_table(mode);
        for (size_t i = 0; i < rgb.size(); ++i)
            EXPECT_EQ(table[i], 0xFF000000u | rgb[i]) << mode << " " << i;
        // Indexes past the last colour show that last colour, here white; 16 and 255 are the two
        // ends of that stretch.
        EXPECT_EQ(table[16], 0xFFFFFFFFu) << mode;
        EXPECT_EQ(table[255], 0xFFFFFFFFu) << mode;
    }
}

TEST(FrameConvert, FewColourModesShowTheirColoursAndClampAbove) {
    struct Case {
        int16_t mode;
        std::vector<uint32_t> shown;
    };
    const std::array<Case, 2> cases = {{
        {4, {0xFF000000u, 0xFF55FFFFu, 0xFFFF55FFu, 0xFFFFFFFFu}},
        {6, {0xFF000000u, 0xFFFFFFFFu}},
    }};
    for (const Case& c : cases) {
        const dev::ColourTable table = dev::colour_table(c.mode);
        for (size_t i = 0; i < table.size(); ++i) {
            // Indexes beyond the list take its last entry. In mode 6, index 0 is black and 1 to
            // 255 are white; in mode 4, index 200 shows entry 3.
            const uint32_t want = c.shown[std::min(i, c.shown.size() - 1)];
            ASSERT_EQ(table[i], want) << "mode " << c.mode << " index " << i;
        }
    }
}

TEST(FrameConvert, EachIndexBecomesItsColourAndNothingMore) {
    // Gives each index a grey of its own, for example 200 becomes 0xFFC8C8C8, so a wrong lookup
    // cannot pass by chance.
    dev::ColourTable table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010101u);
    // Thirteen pixels are not a multiple of 4 or 8, so a conversion that works in blocks must also
    // handle the rest.
    const std::vector<uint8_t> src = {0, 1, 15, 16, 200, 255, 7, 7, 3, 254, 128, 9, 42};
    // The extra element is a guard. index_to_rgb gets a bare pointer and takes its length from the
    // source, so a write past the end would change this value.
    std::vector<uint32_t> dst(src.size() + 1, 0xDEADBEEFu);
    dev::index_to_rgb(src, table, dst.data());
    for (size_t i = 0; i < src.size(); ++i) EXPECT_EQ(dst[i], table[src[i]]) << i;
    EXPECT_EQ(dst.back(), 0xDEADBEEFu);
}

}  // namespace

// The library's waits only wait: whatever the application's hook draws or
// sets, the wait goes on with the drawing state it had; and keys are read
// through the library whole, without waiting.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "editor_support.h"
#include "test_support.h"

namespace {

using dev::Step;

// What the library and the device hold that steers the next drawing.
struct Steering {
    // The defaulted operator== below compares member by member, so a field added here is checked
    // at once, but steering() must fill it too.
    dev::Raster::DrawState device;
    int16_t colour, text_window;
    double pen_x, pen_y, pen_z;
    // Two entries for each graphics window, last_x then last_y, in the order of gwindows.
    std::vector<int16_t> window_pens;
    // The doubles are compared exactly: a pen put back must have the very value it had, not a near
    // one.
    bool operator==(const Steering&) const = default;
};

// A snapshot that changes nothing, so it can be taken on both sides of a wait. The initialisers
// follow the order of the members; the pens start empty and the loop fills them.
Steering steering() {
    Steering s{dev::machine().screen.draw_state(),
               current_color,
               current_twindow,
               pen_x,
               pen_y,
               pen_z,
               {}};
    for (const GWINDOW& w : gwindows) {
        s.window_pens.push_back(w.last_x);
        s.window_pens.push_back(w.last_y);
    }
    return s;
}

// test_hook calls this without a check, and an empty std::function throws std::bad_function_call,
// so set it before a wait runs the hook. SetUp does not reset it: the body stays from one test to
// the next.
std::function<void()> hook_body;
WaitPlace hook_place = WaitPlace::menu_bar;
int hook_calls = 0;

// The place and the count are noted before the body runs, so they hold even if the body throws.
bool test_hook(WaitPlace place) {
    hook_place = place;
    ++hook_calls;
    hook_body();
    return false;
}

class WaitHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<test_support::WatchingHost>();
        // install_host takes the ownership; this plain pointer is kept so that the tests can still
        // add steps and a poll callback to the installed host.
        scripted = owned.get();
        dev::install_host(std::move(owned));
        test_support::reset_library_state();
        c_open_screen();
        mouse_reset();
        hook_calls = 0;
        // Set only after the screen is open and the mouse reset, so nothing those calls do can
        // count as a hook call.
        wait_hook = test_hook;
        c_position_twindow(3, 10, 5, 30, 8);
        c_set_twindow(3, 1, 0);
        c_move(0.25, 0.5, 0.0);
        c_draw(0.5, 0.5, 0.0);  // the pen has a device point in window 1
    }
    void TearDown() override {
        // wait_hook is global: left set, it would run test_hook in the waits of later tests.
        wait_hook = nullptr;
        test_support::reset_library_state();
    }
    test_support::WatchingHost* scripted = nullptr;
};

struct HookCase {
    const char* what;
    std::function<void()> body;
};

// Each row changes one part of the state, the way application drawing does.
const std::vector<HookCase>& hook_cases() {
    // Built on the first call and kept, so the reference returned stays valid.
    static const std::vector<HookCase> cases{
        {"viewport", [] { dev::machine().screen.set_viewport(0, 0, 10, 10); }},
        {"device window", [] { dev::machine().screen.set_window(0, 0, 0, 5, 5); }},
        {"device colour", [] { dev::machine().screen.set_color(9); }},
        {"library colour", [] { current_color = 13; }},
        {"current point", [] { dev::machine().screen.move_to(3, 4); }},
        {"text window and position",
         [] {
             c_position_twindow(5, 40, 10, 60, 12);
             c_set_twindow(5, 1, 0);
             c_write(5, "drawn by the hook");
         }},
        {"text wrapping", [] { dev::machine().screen.set_text_wrap(false); }},
        {"text colour", [] { dev::machine().screen.set_text_color(2); }},
        {"pen", [] { c_move(-0.25, 0.125, 1.0); }},
        {"pen's device point", [] { c_draw(0.125, 0.25, 0.0); }},
        {"a window cleared", [] { c_clear_window(1, GRAPHICS); }},
    };
    return cases;
}

// The rows share one fixture, and each takes its own snapshot just before the wait, after the row
// before has been undone.
TEST_F(WaitHookTest, TheStateBeforeTheHookIsTheStateAfterIt) {
    for (const HookCase& c : hook_cases()) {
        SCOPED_TRACE(c.what);
        hook_body = c.body;
        hook_calls = 0;
        const Steering before = steering();
        c_run_wait_hook(WaitPlace::pick);
        // Without this check a hook that never ran would pass, since the state would then be equal
        // anyway.
        EXPECT_EQ(hook_calls, 1);
        // A failure names the row through the trace, not the field that differs.
        EXPECT_TRUE(steering() == before);
    }
}

// A picker's wait for its press runs the hook; the cross-hair drawn after
// it still goes over the whole screen in the pick colour.
TEST_F(WaitHookTest, APickDrawsAsIfTheHookHadNotRun) {
    // Left in force, the viewport of 100 to 120 both ways would clip the cross-hair away from
    // column 2, where the test looks, and colour 3 would replace the pick colour.
    hook_body = [] {
        c_clear_window(1, GRAPHICS);
        dev::machine().screen.set_viewport(100, 100, 120, 120);
        dev::machine().screen.set_color(3);
    };
    const int16_t y = 200;
    // -1 means not read yet: only the first poll with a button down is sampled, while the pointer
    // is still at row 200. The later move to row 240 takes the cross-hair off that row.
    int cross_hair_left = -1;
    scripted->add({Step::move(300, y), Step::idle(), Step::press(), Step::idle()});
    scripted->on_poll = [&] {
        int16_t buttons = 0, x = 0, py = 0;
        dev::machine().mouse.get_state(buttons, x, py);
        if (buttons != 0 && cross_hair_left < 0) cross_hair_left = test_support::pixel(2, y);
    };
    scripted->add({Step::move(340, 240), Step::release()});
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(c_get_ends(MOUSE_LEFT, WORLD, &x1, &y1, &x2, &y2), 1);
    EXPECT_GT(hook_calls, 0);
    EXPECT_EQ(hook_place, WaitPlace::pick);
    EXPECT_EQ(cross_hair_left, pick_color) << "the cross-hair reaches the screen's left edge";
}

struct KeyCase {
    const char* what;
    std::vector<int16_t> queued;
    std::vector<int16_t> taken;  // until NO_KEY
};

// A 0 in the queue says that a second code follows: 0, 72 comes out as the one key EXTENDED_KEY +
// 72. With nothing after the 0, the result is EXTENDED_KEY alone rather than a wait for the rest.
TEST_F(WaitHookTest, KeysAreTakenWholeWithoutWaiting) {
    const KeyCase cases[] = {
        {"nothing queued", {}, {}},
        {"characters", {'a', 26, 13}, {'a', 26, 13}},
        {"a key without a character", {0, 72, 'x'}, {EXTENDED_KEY + 72, 'x'}},
        {"its second code missing", {'y', 0}, {'y', EXTENDED_KEY}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        dev::machine().keyboard.clear();
        for (int16_t code : c.queued) dev::machine().keyboard.push(code);
        std::vector<int16_t> taken;
        for (int16_t key = c_take_key(); key != NO_KEY; key = c_take_key()) taken.push_back(key);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(scripted->steps_left(), 0u) << "no poll was needed";
    }
}

TEST_F(WaitHookTest, KeyWaitingPollsOnceWhenNothingIsQueued) {
    dev::machine().keyboard.clear();
    // One step for each call below: the idle step leaves the queue empty and gives false, the key
    // step queues 'k' and gives true. No step is left for c_take_key, which finds the key already
    // queued.
    scripted->add({Step::idle(), Step::key('k')});
    EXPECT_FALSE(c_key_waiting());
    EXPECT_TRUE(c_key_waiting());
    EXPECT_EQ(c_take_key(), 'k');
    EXPECT_EQ(scripted->steps_left(), 0u);
}

}  // namespace

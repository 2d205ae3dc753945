// Every key and key combination the README and the man page list, sent as
// SDL's own events through the desktop host's translation (the host runs on
// SDL's dummy video driver), and its effect on the editor checked: a key
// that a host's table lacks changes nothing here and fails its row.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor_support.h"
#include "element_view.h"
#include "sdl_host.h"
#include "session.h"

namespace {

using Records = std::vector<FIG_DETAIL>;

// ---- SDL's events as a keyboard gives them ---------------------------------------------------

SDL_Event key_down(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    // Zeroing the event leaves its repeat count at 0, so it stands for a fresh press and not for a
    // held key.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text_input(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL's text event holds a fixed array; snprintf cuts longer text to fit and still ends it
    // with a null.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    return e;
}

// A key that types a character: its key event, then its text.
std::vector<SDL_Event> typed(SDL_Scancode scancode, char character, Uint16 mod = KMOD_NONE) {
    const char text[2] = {character, 0};
    // SDL names a letter key by its lower-case character even with Shift down, so 'R' gives the
    // key code 'r' and the text "R".
    const auto sym = static_cast<SDL_Keycode>(
        character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character);
    return {key_down(scancode, sym, mod), text_input(text)};
}

// Ctrl (with Shift or not) and a letter: no text comes with it.
std::vector<SDL_Event> control(char letter, Uint16 more = KMOD_NONE) {
    // SDL's letter scancodes run on from A in order, so 'd' gives A + 3. The letter must be a
    // lower-case one from a to z.
    return {key_down(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a')),
                     static_cast<SDL_Keycode>(letter), static_cast<Uint16>(KMOD_LCTRL | more))};
}

// The key code is looked up from the scancode in SDL's own key map, so the two agree as they do in
// a real event.
std::vector<SDL_Event> named(SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    return {key_down(scancode, SDL_GetKeyFromScancode(scancode), mod)};
}

void send(const std::vector<SDL_Event>& events) {
    // SDL copies the event into its queue and returns 1 only if it was added. A failed assertion
    // leaves this function alone; the calling test goes on.
    for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// ---- what the editor holds ---------------------------------------------------------------------

FIG_DETAIL rec(int16_t type, double x, double y) {
    // The file's records hold floats, so the doubles are narrowed here once instead of at each
    // use.
    return {type, static_cast<float>(x), static_cast<float>(y)};
}

// An L of two segments (element 0, records 0 to 2), a circle (element 3).
const Records FIGURE{rec(DETAIL_MOVE, -0.2, 0.0), rec(DETAIL_DRAW, 0.0, 0.0),
                     rec(DETAIL_DRAW, 0.0, 0.1), rec(DETAIL_MOVE, 0.2, -0.1),
                     rec(DETAIL_CIRCLE, 0.05, 0.0)};
// Splits FIGURE into the L and the circle behind it. An element is known by the index of its first
// record, which is why the circle is element 3; changing the L's length changes that number too.
constexpr size_t L_RECORDS = 3;

// Holds copies, not references, so a state taken before a key is not altered by what the key does.
struct Held {
    Records records;
    std::vector<int16_t> selected;
    bool grid, point_snap;
    size_t grid_step;
};

Held held() {
    const ElementEditState& e = editing_session.element_edit;
    std::vector<int16_t> selected = e.selected;
    // Sorted so that the comparisons do not depend on the order in which elements were selected.
    std::sort(selected.begin(), selected.end());
    return {
        {detail_array, detail_array + detail_count}, selected, e.grid, e.point_snap, e.grid_step};
}

// World units of one screen pixel across and down.
double pixel_width() { return world_of_device(1, 0).x - world_of_device(0, 0).x; }
// Device rows grow downwards and world y upwards, so row 0 minus row 1 gives a positive height.
double pixel_height() { return world_of_device(0, 0).y - world_of_device(0, 1).y; }

// The L's points, each through f.
Records l_through(const std::function<WorldPoint(double, double)>& f) {
    // Starts from the constant FIGURE and not from the editor's records, so the expected points do
    // not depend on the result under test. Only the coordinates change; the record types stay.
    Records out(FIGURE.begin(), FIGURE.begin() + L_RECORDS);
    for (FIG_DETAIL& d : out) {
        const WorldPoint p = f(d.x, d.y);
        d.x = static_cast<float>(p.x);
        d.y = static_cast<float>(p.y);
    }
    return out;
}

// The L moved by screen pixels (right and down are positive).
Records l_moved(int right, int down) {
    // The pixel sizes come from the view in force at the time of the call, so this needs an open
    // screen with the figure's view set. One pixel up is down = -1, which gives a positive dy.
    const double dx = right * pixel_width(), dy = -down * pixel_height();
    return l_through([&](double x, double y) { return WorldPoint{x + dx, y + dy}; });
}

// Records equal within a quarter of a screen pixel, their types exactly.
::testing::AssertionResult close_to(const Records& got, const Records& wanted) {
    // A quarter pixel leaves room for float rounding, while a move that is one pixel off still
    // fails.
    const double tolerance = pixel_width() / 4;
    // The sizes are compared first, so the loop never reads past the end of the shorter list, and
    // it stops at the first difference.
    bool same = got.size() == wanted.size();
    for (size_t i = 0; same && i < got.size(); ++i)
        same = got[i].type == wanted[i].type && std::abs(got[i].x - wanted[i].x) <= tolerance &&
               std::abs(got[i].y - wanted[i].y) <= tolerance;
    if (same) return ::testing::AssertionSuccess();
    std::string text;
    for (const FIG_DETAIL& d : got)
        text +=
            std::to_string(d.type) + " " + std::to_string(d.x) + "," + std::to_string(d.y) + "; ";
    return ::testing::AssertionFailure() << "records " << text;
}

// Puts the circle's unchanged records behind the given L, so a check made with this also fails if
// a key disturbs the element that was not selected.
Records with_l(const Records& l) {
    Records out = l;
    out.insert(out.end(), FIGURE.begin() + L_RECORDS, FIGURE.end());
    return out;
}

// New elements are expected behind the existing records, whose indices therefore stay valid.
Records plus(const Records& figure, const Records& added) {
    Records out = figure;
    out.insert(out.end(), added.begin(), added.end());
    return out;
}

// The L's box centre: (-0.1, 0.05).
constexpr double CX = -0.1, CY = 0.05;

// ---- the table ------------------------------------------------------------------------------

enum class Before : uint8_t {
    nothing_selected,
    l_selected,
    all_selected,
    // A second circle has been appended and recorded as one undo step. The next state goes on from
    // there and takes the step back, so that there is something to redo.
    one_step_done,
    undone,
    grid_on
};

// One row of the table: start_with prepares the state, the events are sent, and check gets the
// editor's state from just before and just after them.
struct KeyCase {
    const char* key;  // as the README writes it
    Before before;
    std::vector<SDL_Event> events;
    std::function<void(const Held& before, const Held& after)> check;
};

void check_records(const Held& after, const Records& wanted) {
    EXPECT_TRUE(close_to(after.records, wanted));
}

// The shift is worked out when the check runs, not when the table is built, so it uses the pixel
// size of the view the key acted in.
std::function<void(const Held&, const Held&)> moves(int right, int down) {
    return
        [=](const Held&, const Held& after) { check_records(after, with_l(l_moved(right, down))); };
}

std::vector<KeyCase> key_cases() {
    // With the L gone only the circle's two records remain, so the circle moves from index 3 to
    // index 0.
    const auto removes_the_l = [](const Held&, const Held& after) {
        check_records(after, Records(FIGURE.begin() + L_RECORDS, FIGURE.end()));
    };
    // These are the same two records that start_with appends; the two places must be changed
    // together.
    const auto brings_the_step_back = [](const Held&, const Held& after) {
        check_records(after,
                      plus(FIGURE, {rec(DETAIL_MOVE, 0.3, 0.2), rec(DETAIL_CIRCLE, 0.02, 0)}));
    };
    return {
        {"Ctrl+A", Before::nothing_selected, control('a'),
         [](const Held&, const Held& after) {
             EXPECT_EQ(after.selected, (std::vector<int16_t>{0, 3}));
             check_records(after, FIGURE);
         }},
        {"Ctrl+A, one already selected", Before::l_selected, control('a'),
         [](const Held&, const Held& after) {
             // Element 0 was selected already: it must neither be listed twice nor be switched
             // off.
             EXPECT_EQ(after.selected, (std::vector<int16_t>{0, 3}));
         }},
        {"Escape", Before::all_selected, named(SDL_SCANCODE_ESCAPE),
         [](const Held&, const Held& after) { EXPECT_TRUE(after.selected.empty()); }},
        {"Delete", Before::l_selected, named(SDL_SCANCODE_DELETE), removes_the_l},
        {"Backspace", Before::l_selected, named(SDL_SCANCODE_BACKSPACE), removes_the_l},
        {"Right", Before::l_selected, named(SDL_SCANCODE_RIGHT), moves(1, 0)},
        {"Left", Before::l_selected, named(SDL_SCANCODE_LEFT), moves(-1, 0)},
        {"Up", Before::l_selected, named(SDL_SCANCODE_UP), moves(0, -1)},
        {"Down", Before::l_selected, named(SDL_SCANCODE_DOWN), moves(0, 1)},
        {"Shift+Right", Before::l_selected, named(SDL_SCANCODE_RIGHT, KMOD_LSHIFT), moves(10, 0)},
        {"Shift+Left", Before::l_selected, named(SDL_SCANCODE_LEFT, KMOD_LSHIFT), moves(-10, 0)},
        {"Shift+Up", Before::l_selected, named(SDL_SCANCODE_UP, KMOD_RSHIFT), moves(0, -10)},
        {"Shift+Down", Before::l_selected, named(SDL_SCANCODE_DOWN, KMOD_LSHIFT), moves(0, 10)},
        // A quarter turn clockwise as the screen shows it (y grows upwards).
        {"R", Before::l_selected, typed(SDL_SCANCODE_R, 'r'),
         [](const Held&, const Held& after) {
             // Offsets from the centre turn from (a, b) to (b, -a). The end point (0, 0.1) lies at
             // (0.1, 0.05) from the centre, so it goes to (0.05, -0.1) from it, which is (-0.05,
             // -0.05): from upper right to lower right.
             check_records(after, with_l(l_through([](double x, double y) {
                               return WorldPoint{CX + (y - CY), CY - (x - CX)};
                           })));
         }},
        {"Shift+R", Before::l_selected, typed(SDL_SCANCODE_R, 'R', KMOD_LSHIFT),
         [](const Held&, const Held& after) {
             // The opposite turn takes the offset (a, b) to (-b, a), so the end point (0, 0.1)
             // goes to (-0.15, 0.15).
             check_records(after, with_l(l_through([](double x, double y) {
                               return WorldPoint{CX - (y - CY), CY + (x - CX)};
                           })));
         }},
        {"H", Before::l_selected, typed(SDL_SCANCODE_H, 'h'),
         [](const Held&, const Held& after) {
             // Mirrors left and right about the box centre: x becomes -0.2 - x, so the ends -0.2
             // and 0 change places and y stays.
             check_records(after, with_l(l_through([](double x, double y) {
                               return WorldPoint{2 * CX - x, y};
                           })));
         }},
        {"V", Before::l_selected, typed(SDL_SCANCODE_V, 'v'),
         [](const Held&, const Held& after) {
             // Mirrors top and bottom: y becomes 0.1 - y, so 0 and 0.1 change places and x stays.
             check_records(after, with_l(l_through([](double x, double y) {
                               return WorldPoint{x, 2 * CY - y};
                           })));
         }},
        {"Ctrl+D", Before::l_selected, control('d'),
         [](const Held&, const Held& after) {
             check_records(after, plus(FIGURE, l_moved(10, 10)));
             // The copy starts right behind the old records, at index 5, and it alone is selected,
             // not the original.
             EXPECT_EQ(after.selected, std::vector<int16_t>{static_cast<int16_t>(FIGURE.size())});
         }},
        {"Ctrl+C, Ctrl+V", Before::l_selected,
         [] {
             // Both combinations go into one list, so the paste follows the copy within the same
             // row and uses what it copied.
             std::vector<SDL_Event> events = control('c');
             const std::vector<SDL_Event> paste = control('v');
             events.insert(events.end(), paste.begin(), paste.end());
             return events;
         }(),
         [](const Held&, const Held& after) {
             check_records(after, plus(FIGURE, l_moved(10, 10)));
         }},
        {"Ctrl+Z", Before::one_step_done, control('z'),
         [](const Held&, const Held& after) { check_records(after, FIGURE); }},
        {"Ctrl+Y", Before::undone, control('y'), brings_the_step_back},
        {"Ctrl+Shift+Z", Before::undone, control('z', KMOD_LSHIFT), brings_the_step_back},
        {"G", Before::nothing_selected, typed(SDL_SCANCODE_G, 'g'),
         [](const Held& before, const Held& after) {
             // Checking the state before as well shows that the key switched the grid on, and that
             // it was not left on by an earlier row.
             EXPECT_FALSE(before.grid);
             EXPECT_TRUE(after.grid);
         }},
        {"P", Before::nothing_selected, typed(SDL_SCANCODE_P, 'p'),
         [](const Held& before, const Held& after) {
             EXPECT_FALSE(before.point_snap);
             EXPECT_TRUE(after.point_snap);
         }},
        {"[", Before::grid_on, typed(SDL_SCANCODE_LEFTBRACKET, '['),
         [](const Held& before, const Held& after) {
             // The 1 is added to the later value because the step is unsigned: subtracting it from
             // an earlier step of 0 would wrap round.
             EXPECT_EQ(after.grid_step + 1, before.grid_step);
         }},
        {"]", Before::grid_on, typed(SDL_SCANCODE_RIGHTBRACKET, ']'),
         [](const Held& before, const Held& after) {
             EXPECT_EQ(after.grid_step, before.grid_step + 1);
         }},
    };
}

// The SDL host, whose polls end the test once SDL's queue is empty (as a
// scripted host's do when its steps are used up): a key the host does not
// take then fails at once instead of leaving a prompt waiting for ever.
class SdlUntilEmpty final : public dev::Host {
public:
    bool set_mode(int16_t mode, dev::VideoConfig& config) override {
        return sdl_->set_mode(mode, config);
    }
    void restore_mode() override { sdl_->restore_mode(); }
    void poll(std::vector<dev::InputEvent>& events) override {
        // SDL_HasEvents looks only at the queue, so pending events are pumped into it first. An
        // empty queue ends the wait by an exception; otherwise the real host does the translating.
        SDL_PumpEvents();
        if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) throw dev::ScriptExhausted();
        sdl_->poll(events);
    }
    void present(const dev::Raster& raster) override { sdl_->present(raster); }
    void set_pointer_visible(bool visible) override { sdl_->set_pointer_visible(visible); }
    void set_pointer_shape(const dev::PointerShape& shape) override {
        sdl_->set_pointer_shape(shape);
    }
    void set_pointer_position(int16_t x, int16_t y) override { sdl_->set_pointer_position(x, y); }
    void set_title(const char* title) override { sdl_->set_title(title); }
    // Throws instead of passing the call on, so an editor that ends itself does not take the test
    // program with it. Throwing also keeps the promise not to return.
    [[noreturn]] void end_process(int status) override { throw dev::ProcessEnded{status}; }

private:
    std::unique_ptr<dev::Host> sdl_ = dev::make_sdl_host();
};

// The editor started on the SDL host, as figed starts, on SDL's dummy
// driver (chosen explicitly, so it counts as a display).
class DocumentedKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The driver variable is set before this line because building the wrapper makes the SDL
        // host, and SDL reads the variable when its video starts.
        dev::install_host(std::make_unique<SdlUntilEmpty>());
        test_support::reset_library_state();
        reset_editor_state_for_start();
        test_support::start_editor_with();
        // A fatal failure here makes GoogleTest skip the test's body but still run TearDown, so
        // the variable and the host are cleared in that case too.
        ASSERT_NE(dev::get_video_config().mode, 0) << "the SDL host opened no screen";
        begin_editing_session({});
    }
    void TearDown() override {
        // The editor is ended while its host is still installed; only then is the host taken away.
        test_support::end_editor_test();
        dev::install_host(nullptr);
        ::unsetenv("SDL_VIDEODRIVER");
    }

    // Builds the same figure afresh for each row, so no row depends on what the one before did to
    // the records. Its assertion leaves only this function, not the test that called it.
    static void start_with(Before before) {
        detail_count = 0;
        std::copy(FIGURE.begin(), FIGURE.end(), detail_array);
        detail_count = static_cast<int16_t>(FIGURE.size());
        editing_session.element_edit.selected.clear();
        // Follows the replacing of the records, so that the history starts from this figure and
        // Ctrl+Z has no step of an earlier row to return to.
        forget_undo_history();
        redraw_in_last_view();
        note_figure_saved();
        if (before == Before::one_step_done || before == Before::undone) {
            // Two records make up one circle: the move gives its centre (0.3, 0.2) and the next
            // its radius 0.02.
            append_detail(DETAIL_MOVE, 0.3, 0.2);
            append_detail(DETAIL_CIRCLE, 0.02, 0.0);
            track_changes();  // the insertion becomes an undo step
            if (before == Before::undone) {
                ASSERT_TRUE(undo_step());
            }
        }
        ElementEditState& edit = editing_session.element_edit;
        if (before == Before::l_selected) edit.selected = {0};
        if (before == Before::all_selected) edit.selected = {0, 3};
        // The selection is a list of record indices, so the records it was chosen in are kept
        // beside it. The copy is taken last, after any append or undo, so that it matches the
        // records the key will meet.
        edit.chosen_in = {detail_array, detail_array + detail_count};
        edit.grid = before == Before::grid_on;
    }
};

// Each key at the menu bar: the host's events reach the editor's wait as
// they would from the window.
TEST_F(DocumentedKeysTest, EachKeyReachesTheEditorAtTheMenuBar) {
    // The table is built once, after SetUp has started SDL, and the whole of it runs on one
    // editor; each row must therefore set up and clear what it needs.
    for (const KeyCase& c : key_cases()) {
        SCOPED_TRACE(c.key);
        start_with(c.before);
        const Held before = held();
        // The events are queued before the editor looks for input, since a poll that finds SDL's
        // queue empty throws.
        send(c.events);
        dev::catch_up();
        c_run_wait_hook(WaitPlace::menu_bar);
        // An empty keyboard does not prove that the key worked: one the host failed to translate
        // leaves it empty too. The row's own check below catches that case.
        EXPECT_TRUE(dev::machine().keyboard.empty()) << "every key was taken";
        c.check(before, held());
        // Grid and snap back off for the next row.
        editing_session.element_edit.grid = false;
        // start_with sets the grid but neither the point snap nor the grid step, so without these
        // two lines the P, [ and ] rows would change the start of later rows.
        editing_session.element_edit.point_snap = false;
        editing_session.element_edit.grid_step = START_GRID_STEP;
    }
}

// The prompts' keys: characters, Backspace, Enter and Escape (the keypad's
// Enter too).
TEST_F(DocumentedKeysTest, PromptKeysReachTheEntry) {
    // The expected result is the number of characters entered, or ENTRY_CANCELLED after Escape.
    struct PromptCase {
        const char* keys;
        std::vector<SDL_Event> events;
        int16_t result;
        const char* line;
    };
    // Joins the key lists in order, so that a whole answer, its closing Enter or Escape included,
    // is queued before the prompt starts to read.
    const auto join = [](std::initializer_list<std::vector<SDL_Event>> parts) {
        std::vector<SDL_Event> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const PromptCase cases[] = {
        {"a b Backspace c Enter",
         join({typed(SDL_SCANCODE_A, 'a'), typed(SDL_SCANCODE_B, 'b'),
               named(SDL_SCANCODE_BACKSPACE), typed(SDL_SCANCODE_C, 'c'),
               named(SDL_SCANCODE_RETURN)}),
         2, "ac"},
        {"Shift+x, keypad Enter",
         join({typed(SDL_SCANCODE_X, 'X', KMOD_LSHIFT), named(SDL_SCANCODE_KP_ENTER)}), 1, "X"},
        {"a Escape", join({typed(SDL_SCANCODE_A, 'a'), named(SDL_SCANCODE_ESCAPE)}),
         ENTRY_CANCELLED, ""},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.keys);
        c_position_twindow(PROMPT_WINDOW, 30, screen_rows - 3, 46, screen_rows - 2);
        c_set_twindow(PROMPT_WINDOW, 1, 1);
        send(c.events);
        // The filler text shows that the prompt writes the line even when cancelled: the Escape
        // row expects it empty. The 20 bytes leave room for the 16 passed below and a closing
        // null.
        char line[20] = "unread";
        EXPECT_EQ(c_read_entry(PROMPT_WINDOW, "", 16, line), c.result);
        EXPECT_STREQ(line, c.line);
        c_set_twindow(PROMPT_WINDOW, 0, 1);
    }
}

}  // namespace

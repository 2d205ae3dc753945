// Editing elements in the editor: which element a click picks (by the pixels
// drawn, 3 pixels of reach, the nearest of several), and each edit (delete,
// drag, arrow keys, duplicate, copy and paste) for each kind, with undo,
// redo and a save checked record for record; snapping of the insert
// commands' picks; a full figure refusing a paste.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor_support.h"
#include "element_view.h"
#include "session.h"

namespace {

using dev::Step;
using test_support::cell;
using test_support::LINE_COLOUR;
using test_support::Pixel;
using Records = std::vector<FIG_DETAIL>;

// Builds a record from doubles, rounding both coordinates to float as the figure stores them, so
// that expected and actual records can be compared bit for bit. A circle passes its radius as x
// and leaves y at 0.
FIG_DETAIL rec(int16_t type, double x = 0.0, double y = 0.0) {
    return {type, static_cast<float>(x), static_cast<float>(y)};
}

// Compares the records' bytes with no tolerance, so expected values must go through the same
// arithmetic and float rounding as the editor's. The sizes are compared first, which keeps memcmp
// inside both vectors.
bool same(const Records& a, const Records& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// Text for failure messages only. Six decimals can print two records alike that same() tells
// apart.
std::string describe(const Records& r) {
    std::string out;
    for (const FIG_DETAIL& d : r) {
        char one[64];
        std::snprintf(one, sizeof one, "(%d %.6f %.6f) ", d.type, static_cast<double>(d.x),
                      static_cast<double>(d.y));
        out += one;
    }
    return out;
}

// One element of each kind about the figure window's centre, each with its
// top at column 0 (world x 0).
struct KindCase {
    // Becomes part of the generated test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    Records records;
};

// Several tests take the circle as KINDS[2], so the order matters. The arc runs counter-clockwise
// from the ray east to the ray west, which takes it over the top and through column 0 as the other
// kinds do.
const KindCase KINDS[] = {
    {"rectangle",
     {rec(DETAIL_MOVE, -0.2, 0.1), rec(DETAIL_DRAW, 0.2, 0.1), rec(DETAIL_DRAW, 0.2, -0.1),
      rec(DETAIL_DRAW, -0.2, -0.1), rec(DETAIL_DRAW, -0.2, 0.1)}},
    {"line", {rec(DETAIL_MOVE, -0.2, 0.1), rec(DETAIL_DRAW, 0.2, 0.12)}},
    {"circle", {rec(DETAIL_MOVE, 0.0, 0.0), rec(DETAIL_CIRCLE, 0.12)}},
    {"arc",
     {rec(DETAIL_MOVE, 0.0, 0.0), rec(DETAIL_ARC_CORNER1, -0.12, 0.12),
      rec(DETAIL_ARC_CORNER2, 0.12, -0.12), rec(DETAIL_ARC_START, 0.2, 0.0),
      rec(DETAIL_ARC_END, -0.2, 0.0)}},
    {"ellipse", {rec(DETAIL_ELLIPSE_CORNER1, -0.2, 0.1), rec(DETAIL_ELLIPSE_CORNER2, 0.2, -0.1)}},
};

// A short line far from the others, kept through every edit.
const Records OTHER{rec(DETAIL_MOVE, 0.35, -0.15), rec(DETAIL_DRAW, 0.4, -0.15)};

// The slots of the file's first record, as a save wrote them; none (and a
// failure) when it cannot be read whole.
Records first_record_of(const char* path) {
    Records slots;
    FILE* in = std::fopen(path, "rb");
    EXPECT_NE(in, nullptr) << path;
    if (in == nullptr) return slots;
    FIG_HEADER header{};
    if (std::fread(&header, sizeof header, 1, in) == 1) {
        slots.resize(static_cast<size_t>(std::max<int16_t>(header.count, 0)));
        EXPECT_EQ(std::fread(slots.data(), sizeof(FIG_DETAIL), slots.size(), in), slots.size());
    } else {
        ADD_FAILURE() << path << ": no header";
    }
    std::fclose(in);
    return slots;
}

// Keeps the order, a's records before b's. The tests rely on it because same() compares position
// by position.
Records join_records(const Records& a, const Records& b) {
    Records out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

class ElementEditTest : public test_support::EditorTest<test_support::WatchingHost> {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        begin_editing_session({});  // no recovery file
    }
    void show(const Records& records) {
        std::copy(records.begin(), records.end(), detail_array + detail_count);
        detail_count = static_cast<int16_t>(detail_count + records.size());
        forget_undo_history();  // as a load leaves it
        redraw_in_last_view();
    }
    static Records records() { return {detail_array, detail_array + detail_count}; }
    // The device column of world x 0 and its first drawn pixel from the top.
    static Pixel top_of_column() {
        const GWINDOW& g = gwindows[1];
        const int16_t x = test_support::device_of(0.0, 0.0).x;
        for (int16_t y = static_cast<int16_t>(g.dev_top + 1); y < g.dev_bottom; ++y)
            if (test_support::pixel(x, y) == LINE_COLOUR) return {x, y};
        ADD_FAILURE() << "nothing drawn in the column";
        return {x, 0};
    }
    // The menu bar waits (its hook looking at every poll) until the steps
    // are used up.
    void run_menu_bar() { test_support::run_menu_bar_until_done(); }
    void click(Pixel p) {
        host->add({Step::move(p.x, p.y), Step::idle(), Step::press(), Step::idle(), Step::release(),
                   Step::idle()});
    }
    void keys(std::initializer_list<Step> steps) {
        for (const Step& s : steps) host->add({s, Step::idle()});
    }
    void ext(int16_t scan) { host->add({Step::ext_key(scan), Step::idle()}); }
};

// ---- picking ---------------------------------------------------------------------------

class PickTest : public ElementEditTest, public ::testing::WithParamInterface<KindCase> {};

// Measures upwards from the topmost drawn pixel in column 0, where no other part of the element is
// nearer. Three pixels is the last distance that still picks, and four is the first that does not.
TEST_P(PickTest, AClickPicksWithinThreePixelsOfTheDrawnLineOnly) {
    show(GetParam().records);
    const Pixel top = top_of_column();
    const Records r = records();
    struct Case {
        int above;
        bool picked;
    };
    for (const Case c :
         {Case{0, true}, Case{1, true}, Case{3, true}, Case{4, false}, Case{6, false}}) {
        const auto y = static_cast<int16_t>(top.y - c.above);
        EXPECT_EQ(element_under(r, top.x, y).has_value(), c.picked) << c.above << " above";
    }
    // The distance itself is checked at the limit, where it must be exactly 3 and not merely some
    // value within reach.
    EXPECT_EQ(drawn_distance(r, split_elements(r)[0], top.x, static_cast<int16_t>(top.y - 3)), 3.0);
    // Inside, away from the line: the centre of the window.
    const Pixel centre = test_support::device_of(0.0, 0.0);
    // For the closed kinds this point is enclosed by the outline; for the line and the arc it lies
    // well below the drawn pixels. In both cases the inside of a shape does not count as the
    // element.
    const Pixel inside{centre.x, static_cast<int16_t>(centre.y + 2)};
    EXPECT_FALSE(element_under(r, inside.x, inside.y).has_value());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PickTest, ::testing::ValuesIn(KINDS),
                         [](const auto& info) { return std::string(info.param.name); });

// The reach is a circle, not a square. The offset (2, -2) is about 2.83 pixels away and picks,
// while (3, -1) is about 3.16 away and does not, although neither of its coordinates exceeds 3.
TEST_F(ElementEditTest, TheReachIsRoundAboutALinesEnd) {
    show({rec(DETAIL_MOVE, -0.2, 0.1), rec(DETAIL_DRAW, 0.0, 0.1)});
    const Pixel row = top_of_column();  // the last pixel of the line
    // These two checks make sure that the pixel found is the line's right end; otherwise the
    // offsets below would be measured from the middle of the line.
    ASSERT_NE(test_support::pixel(row.x - 1, row.y), 0);
    ASSERT_EQ(test_support::pixel(row.x + 1, row.y), 0);
    struct Case {
        int dx, dy;
        bool picked;
    };
    const Records r = records();
    for (const Case c : {Case{3, 0, true}, Case{2, -2, true}, Case{3, -1, false}, Case{2, 3, false},
                         Case{4, 0, false}}) {
        // Holds no value when the point is out of reach.
        const std::optional<double> d =
            drawn_distance(r, split_elements(r)[0], static_cast<int16_t>(row.x + c.dx),
                           static_cast<int16_t>(row.y + c.dy));
        EXPECT_EQ(d.has_value(), c.picked) << c.dx << "," << c.dy;
    }
}

TEST_F(ElementEditTest, OfTwoElementsInReachTheNearestIsPicked) {
    // y_scale is in pixels per world unit, so this is the world height of four pixel rows.
    const double four_pixels = 4.0 / gwindows[1].y_scale;
    show({rec(DETAIL_MOVE, -0.2, 0.1), rec(DETAIL_DRAW, 0.2, 0.1),
          rec(DETAIL_MOVE, -0.2, 0.1 - four_pixels), rec(DETAIL_DRAW, 0.2, 0.1 - four_pixels)});
    const Pixel first = top_of_column();
    ASSERT_EQ(test_support::pixel(first.x, first.y + 4), LINE_COLOUR);
    const Records r = records();
    for (int below = 1; below <= 3; ++below) {
        const std::optional<Element> hit =
            element_under(r, first.x, static_cast<int16_t>(first.y + below));
        ASSERT_TRUE(hit.has_value());
        // The hit's first field is the index of the element's first record, 0 for the upper line
        // and 2 for the lower. One row below, the distances are 1 and 3, so the upper line wins.
        // Two rows below they are both 2, and the tie goes to the later element. Three rows below,
        // the lower line is nearer.
        EXPECT_EQ(hit->first, below < 2 ? 0 : 2) << below << " below the first";
    }
}

TEST_F(ElementEditTest, TheSelectionIsDrawnInThePickColourAndEscapeClearsIt) {
    show(KINDS[2].records);
    const Pixel top = top_of_column();
    // Two pixels above the outline is within reach but not on it, so the pixel checked next
    // changes colour because of the selection.
    click({top.x, static_cast<int16_t>(top.y - 2)});
    run_menu_bar();
    EXPECT_EQ(test_support::pixel(top.x, top.y), pick_color);
    keys({Step::key(27)});
    run_menu_bar();
    EXPECT_EQ(test_support::pixel(top.x, top.y), LINE_COLOUR);
    EXPECT_TRUE(same(records(), KINDS[2].records)) << "picking changes nothing";
}

TEST_F(ElementEditTest, ShiftClickAddsToTheSelectionAndTakesOut) {
    const Records a = KINDS[2].records;
    const Records b{rec(DETAIL_MOVE, 0.3, 0.1), rec(DETAIL_CIRCLE, 0.05)};
    Records figure = a;
    figure.insert(figure.end(), b.begin(), b.end());
    show(figure);
    const Pixel top_a = top_of_column();
    Pixel top_b = test_support::device_of(0.3, 0.15);
    // Starts at the computed top of circle b, 0.1 + 0.05 = 0.15, and steps down to the first pixel
    // really drawn, since rounding can shift it. The row limit ends the loop if nothing is found.
    while (test_support::pixel(top_b.x, top_b.y) != LINE_COLOUR && top_b.y < top_a.y + 200)
        ++top_b.y;
    auto shift_click = [this](Pixel p) {
        host->add({Step::move(p.x, p.y), Step::idle(), Step::shift_press(), Step::idle(),
                   Step::release(), Step::idle()});
    };
    click(top_a);
    shift_click(top_b);
    run_menu_bar();
    EXPECT_EQ(test_support::pixel(top_a.x, top_a.y), pick_color);
    EXPECT_EQ(test_support::pixel(top_b.x, top_b.y), pick_color);
    shift_click(top_a);
    run_menu_bar();
    EXPECT_EQ(test_support::pixel(top_a.x, top_a.y), LINE_COLOUR) << "taken out";
    EXPECT_EQ(test_support::pixel(top_b.x, top_b.y), pick_color);
    shift_click({top_a.x, static_cast<int16_t>(top_a.y + 30)});  // on nothing: kept
    // Delete shows what is still selected: circle a was taken out and the click on nothing changed
    // nothing, so only b goes and a's records remain.
    ext(83);
    run_menu_bar();
    EXPECT_TRUE(same(records(), a)) << describe(records());
}

// ---- the edits, for each kind, with undo, redo and a save ------------------------------

enum class Edit {
    remove,
    drag,
    arrows,
    duplicate,
    copy_paste,
    turn,
    turn_back,
    mirror_across,
    mirror_down
};

// The box of each kind's drawing in KINDS (left, bottom, right, top).
const std::array<std::array<double, 4>, 5> KIND_BOXES{{{-0.2, -0.1, 0.2, 0.1},
                                                       {-0.2, 0.1, 0.2, 0.12},
                                                       {-0.12, -0.12, 0.12, 0.12},
                                                       {-0.12, -0.12, 0.12, 0.12},
                                                       {-0.2, -0.1, 0.2, 0.1}}};

// A kind's records turned or mirrored about the centre of its box: every
// point mapped, a circle's radius kept, an arc's and an ellipse's corners
// put back in the order top-left, bottom-right, a mirrored arc's start and
// end swapped (it runs counter-clockwise).
Records reshaped_kind(const Records& r, size_t kind, Edit how) {
    // As the records hold them: floats.
    const auto stored = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    const double l = stored(KIND_BOXES[kind][0]), b = stored(KIND_BOXES[kind][1]),
                 rt = stored(KIND_BOXES[kind][2]), t = stored(KIND_BOXES[kind][3]);
    const double cx = (l + rt) / 2, cy = (b + t) / 2;
    Records out = r;
    for (FIG_DETAIL& d : out) {
        if (d.type == DETAIL_CIRCLE) continue;
        const double x = d.x, y = d.y;
        double nx = x, ny = y;
        if (how == Edit::turn) nx = cx + (y - cy), ny = cy - (x - cx);
        if (how == Edit::turn_back) nx = cx - (y - cy), ny = cy + (x - cx);
        if (how == Edit::mirror_across) nx = (l + rt) - x;
        if (how == Edit::mirror_down) ny = (b + t) - y;
        d.x = static_cast<float>(nx);
        d.y = static_cast<float>(ny);
    }
    // The records are packed: their coordinates are copied, never bound to
    // references.
    auto order = [](FIG_DETAIL& c1, FIG_DETAIL& c2) {
        const float ax = c1.x, bx = c2.x, ay = c1.y, by = c2.y;
        c1.x = std::min(ax, bx), c1.y = std::max(ay, by);
        c2.x = std::max(ax, bx), c2.y = std::min(ay, by);
    };
    const bool mirror = how == Edit::mirror_across || how == Edit::mirror_down;
    if (out.size() == 5 && out[1].type == DETAIL_ARC_CORNER1) {
        order(out[1], out[2]);
        if (mirror) {
            const float x3 = out[3].x, y3 = out[3].y;
            out[3].x = out[4].x, out[3].y = out[4].y;
            out[4].x = x3, out[4].y = y3;
        }
    }
    if (out[0].type == DETAIL_ELLIPSE_CORNER1) order(out[0], out[1]);
    return out;
}

// An edit with the name it has in the generated test names.
struct EditCase {
    Edit edit;
    const char* name;
};

// Runs each of the five edits on each of the five kinds, 25 tests in all. The helpers compute the
// records an edit should leave, independently of the editor's own editing code.
class EditKindTest : public ElementEditTest,
                     public ::testing::WithParamInterface<std::tuple<EditCase, KindCase>> {
protected:
    // The element's records moved by a world offset.
    static Records moved(const Records& r, double dx, double dy) {
        Records out = r;
        // A circle's record holds a radius, not a point, so moving the circle must leave it alone;
        // its centre moves with the DETAIL_MOVE record before it.
        for (FIG_DETAIL& d : out)
            if (d.type != DETAIL_CIRCLE) {
                d.x = static_cast<float>(d.x + dx);
                d.y = static_cast<float>(d.y + dy);
            }
        return out;
    }
    static Records join(const Records& a, const Records& b) { return join_records(a, b); }
    // World length of n pixels. The tests use the horizontal scale for vertical offsets too, so
    // they count on a window with the same scale both ways.
    static double pixels(int n) { return n / gwindows[1].x_scale; }
};

TEST_P(EditKindTest, TheEditIsOneStepBackAndForthAndIsSaved) {
    const auto& [edit, kind] = GetParam();
    const test_support::TempDir dir("element_edit");
    test_support::open_named_figure("EDIT.fig", "HOUSE");
    const Records before = join(kind.records, OTHER);
    show(before);
    const Pixel top = top_of_column();
    const Pixel grab{top.x, static_cast<int16_t>(top.y - 1)};
    Records after;
    switch (edit.edit) {
        case Edit::remove:
            click(grab);
            ext(83);  // Delete
            after = OTHER;
            break;
        case Edit::drag: {
            const Pixel to{static_cast<int16_t>(grab.x + 30), static_cast<int16_t>(grab.y + 12)};
            host->add({Step::move(grab.x, grab.y), Step::idle(), Step::press(), Step::idle(),
                       Step::move(static_cast<int16_t>(grab.x + 7), grab.y), Step::idle(),
                       Step::move(to.x, to.y), Step::idle(), Step::release(), Step::idle()});
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            c_device_to_world(1, grab.x, grab.y, &x1, &y1);
            c_device_to_world(1, to.x, to.y, &x2, &y2);
            after = join(moved(kind.records, x2 - x1, y2 - y1), OTHER);
            break;
        }
        case Edit::arrows:
            click(grab);
            ext(77);                      // Right: one pixel
            ext(72 + dev::SHIFTED_SCAN);  // Shift+Up: ten pixels
            after = join(moved(moved(kind.records, pixels(1), 0.0), 0.0, pixels(10)), OTHER);
            break;
        case Edit::duplicate:
            click(grab);
            keys({Step::key(4)});  // Ctrl+D
            after = join(before, moved(kind.records, pixels(10), -pixels(10)));
            break;
        case Edit::copy_paste:
            click(grab);
            keys({Step::key(3), Step::key(22)});  // Ctrl+C, Ctrl+V
            after = join(before, moved(kind.records, pixels(10), -pixels(10)));
            break;
        case Edit::turn:
        case Edit::turn_back:
        case Edit::mirror_across:
        case Edit::mirror_down: {
            const int16_t key = edit.edit == Edit::turn            ? 'r'
                                : edit.edit == Edit::turn_back     ? 'R'
                                : edit.edit == Edit::mirror_across ? 'h'
                                                                   : 'v';
            click(grab);
            keys({Step::key(key)});
            size_t index = 0;
            while (std::strcmp(KINDS[index].name, kind.name) != 0) ++index;
            after = join(reshaped_kind(kind.records, index, edit.edit), OTHER);
            break;
        }
    }
    run_menu_bar();
    EXPECT_TRUE(same(records(), after)) << describe(records()) << "\nwanted " << describe(after);
    const bool steps_of_arrows = edit.edit == Edit::arrows;
    keys({Step::key(dev::KEY_UNDO)});
    if (steps_of_arrows) keys({Step::key(dev::KEY_UNDO)});  // each key is a step
    run_menu_bar();
    EXPECT_TRUE(same(records(), before)) << "undo: " << describe(records());
    keys({Step::key(dev::KEY_REDO)});
    if (steps_of_arrows) keys({Step::key(dev::KEY_REDO)});
    run_menu_bar();
    EXPECT_TRUE(same(records(), after)) << "redo: " << describe(records());
    EXPECT_TRUE(figure_has_unsaved_changes());

    save_figure();
    close_figures_file();
    Records stored = first_record_of("EDIT.fig");
    stored.resize(after.size());
    EXPECT_TRUE(same(stored, after)) << "stored: " << describe(stored);
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndEdits, EditKindTest,
    ::testing::Combine(
        ::testing::Values(EditCase{Edit::remove, "delete"}, EditCase{Edit::drag, "drag"},
                          EditCase{Edit::arrows, "arrows"}, EditCase{Edit::duplicate, "duplicate"},
                          EditCase{Edit::copy_paste, "copy_paste"}, EditCase{Edit::turn, "turn"},
                          EditCase{Edit::turn_back, "turn_back"},
                          EditCase{Edit::mirror_across, "mirror_across"},
                          EditCase{Edit::mirror_down, "mirror_down"}),
        ::testing::ValuesIn(KINDS)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// Arrow moves that add up to nothing give back the very bits the elements
// had, and the figure is as it was saved again (no unsaved mark). Each
// sequence is pixels right and down per key (Shift gives ten).
TEST_F(ElementEditTest, ArrowMovesThatAddUpToNothingGiveBackTheVeryBits) {
    const test_support::TempDir dir("arrow_round_trip");
    struct Sequence {
        const char* name;
        std::vector<int16_t> scans;
    };
    constexpr int16_t SHIFT = dev::SHIFTED_SCAN, UP = 72, LEFT = 75, RIGHT = 77, DOWN = 80;
    const Sequence sequences[] = {
        {"shift_down_then_ten_up", {DOWN + SHIFT, UP, UP, UP, UP, UP, UP, UP, UP, UP, UP}},
        {"ten_right_then_shift_left",
         {RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, RIGHT, LEFT + SHIFT}},
        {"round_a_square", {UP + SHIFT, RIGHT, RIGHT, RIGHT, DOWN + SHIFT, LEFT, LEFT, LEFT}},
    };
    for (const KindCase& kind : KINDS)
        for (const Sequence& seq : sequences) {
            SCOPED_TRACE(testing::Message() << kind.name << " " << seq.name);
            detail_count = 0;
            editing_session.element_edit.selected.clear();
            editing_session.element_edit.clicked = false;
            // Points whose float steps do not add back: a move by adding rounded
            // steps ends bits away from them.
            Records before = join_records(kind.records, OTHER);
            for (FIG_DETAIL& d : before)
                if (d.type != DETAIL_CIRCLE) {
                    d.x = d.x + 0.20266041f - 0.2f;
                    d.y = d.y + 0.108763695f - 0.1f;
                }
            show(before);
            note_figure_saved();
            const Pixel top = top_of_column();
            click({top.x, static_cast<int16_t>(top.y - 1)});
            for (size_t i = 0; i + 1 < seq.scans.size(); ++i) ext(seq.scans[i]);
            run_menu_bar();
            EXPECT_FALSE(same(records(), before)) << "moved on the way";
            EXPECT_TRUE(figure_has_unsaved_changes());
            ext(seq.scans.back());
            run_menu_bar();
            EXPECT_TRUE(same(records(), before))
                << describe(records()) << "\nwanted " << describe(before);
            EXPECT_FALSE(figure_has_unsaved_changes()) << "as it was saved";
        }
}

// Checks that a drag is only a picture until the button is released, which is what makes it a
// single undo step.
TEST_F(ElementEditTest, ADragChangesTheFigureOnceAtTheRelease) {
    const Records before = join_records(KINDS[2].records, OTHER);
    show(before);
    const Pixel top = top_of_column();
    int changed_while_held = 0, moved_on_screen = 0;
    // Runs at the host's polls and counts two things: polls at which the records differ from the
    // start, and polls at which the circle's top shows in the pick colour 20 pixels to the right,
    // where the last move takes it.
    host->on_poll = [&] {
        changed_while_held += !same(records(), before);
        moved_on_screen += test_support::pixel(top.x + 20, top.y) == pick_color;
    };
    host->add({Step::move(top.x, top.y), Step::idle(), Step::press(), Step::idle(),
               Step::move(static_cast<int16_t>(top.x + 10), top.y), Step::idle(),
               Step::move(static_cast<int16_t>(top.x + 20), top.y), Step::idle(2)});
    // The script runs out with the button still down. The run after the release is queued takes up
    // the same drag and finishes it.
    run_menu_bar();
    EXPECT_EQ(changed_while_held, 0) << "held: the figure is as it was";
    EXPECT_GT(moved_on_screen, 0) << "while the screen shows the element moved";
    // Removed before the release, when the records are meant to change. The hook also refers to
    // local variables and must not outlive them.
    host->on_poll = nullptr;
    host->add({Step::release(), Step::idle()});
    run_menu_bar();
    // The unary plus passes the macro a temporary value instead of a reference to the record's
    // field.
    EXPECT_GT(+detail_array[0].x, +before[0].x);
    keys({Step::key(dev::KEY_UNDO)});
    run_menu_bar();
    EXPECT_TRUE(same(records(), before)) << "one step takes the whole drag back";
}

// A key that changes the figure (or Escape) while a drag is held cancels
// the drag: the key acts on the figure as it was before the press, and the
// release puts nothing back over it.
TEST_F(ElementEditTest, UndoRedoOrEscapeWhileADragIsHeldCancelsTheDrag) {
    const Records start = join_records(KINDS[2].records, OTHER);
    struct Case {
        const char* name;
        int16_t key;
        bool undone_before;  // the nudge taken back at the menu bar first
        bool nudged_after;   // the figure holds the nudge once the key acted
        bool moves_on;       // the pointer moves on before the release
    };
    for (const Case c :
         {Case{"Ctrl+Z", dev::KEY_UNDO, false, false, true},
          Case{"Ctrl+Z, released at once", dev::KEY_UNDO, false, false, false},
          Case{"Ctrl+Y", dev::KEY_REDO, true, true, true}, Case{"Escape", 27, false, true, true}}) {
        SCOPED_TRACE(c.name);
        detail_count = 0;
        editing_session.element_edit.selected.clear();  // undo and redo keep it
        show(start);
        const Pixel top = top_of_column();
        click(top);
        ext(77);  // Right: one pixel, the step the keys take back and bring back
        if (c.undone_before) keys({Step::key(dev::KEY_UNDO)});
        run_menu_bar();
        const Records nudged_records = join_records(
            {rec(DETAIL_MOVE, 1.0 / gwindows[1].x_scale, 0.0), KINDS[2].records[1]}, OTHER);
        ASSERT_TRUE(same(records(), c.undone_before ? start : nudged_records))
            << describe(records());
        const Pixel grab{static_cast<int16_t>(top.x + (c.undone_before ? 0 : 1)), top.y};
        const auto far_x = static_cast<int16_t>(grab.x + 24);
        host->add({Step::move(grab.x, grab.y), Step::idle(), Step::press(), Step::idle(),
                   Step::move(static_cast<int16_t>(grab.x + 12), grab.y), Step::idle(),
                   Step::key(c.key), Step::idle()});
        if (c.moves_on) host->add({Step::move(far_x, grab.y), Step::idle()});
        host->add({Step::release(), Step::idle()});
        run_menu_bar();
        const Records wanted = c.nudged_after ? nudged_records : start;
        EXPECT_TRUE(same(records(), wanted))
            << describe(records()) << "\nwanted " << describe(wanted);
        EXPECT_EQ(test_support::pixel(far_x, grab.y), 0) << "nothing drawn where the drag went";
        EXPECT_NE(test_support::pixel(grab.x, grab.y), 0) << "the circle where it was";
        // The drag added no step: the key's own step is the one taken back.
        keys({Step::key(c.nudged_after ? dev::KEY_UNDO : dev::KEY_REDO)});
        run_menu_bar();
        EXPECT_TRUE(same(records(), c.nudged_after ? start : nudged_records))
            << describe(records());
    }
}

TEST_F(ElementEditTest, BackspaceDeletesAndTheStatusLineShowsTheCount) {
    show({rec(DETAIL_MOVE, 0.0, 0.0), rec(DETAIL_CIRCLE, 0.12), rec(DETAIL_MOVE, 0.3, 0.1),
          rec(DETAIL_CIRCLE, 0.05)});
    const Pixel top = top_of_column();
    click(top);
    // Key 8 is Backspace. Two circles make four records; deleting the first leaves two, and the
    // second circle's centre at x 0.3 moves up to index 0.
    keys({Step::key(8)});
    run_menu_bar();
    ASSERT_EQ(detail_count, 2);
    EXPECT_EQ(+detail_array[0].x, 0.3f);
    EXPECT_EQ(test_support::screen_text(test_support::STATUS_ROW, 21, 2, test_support::TEXT_COLOUR),
              "2 ");
}

// A paste into the same figure is shifted by 10 pixels, but in another figure there is no original
// to cover, so the coordinates must come through unchanged. The copied records also have to
// survive reset_figure().
TEST_F(ElementEditTest, APasteIntoAnotherFigureLandsWhereItWasCopied) {
    show(KINDS[2].records);
    click(top_of_column());
    keys({Step::key(3)});
    run_menu_bar();
    reset_figure();  // another figure, as FIGURES new leaves it
    std::snprintf(current_figure.name, sizeof current_figure.name, "%s", "OTHER");
    show(OTHER);
    keys({Step::key(22)});
    run_menu_bar();
    Records wanted = OTHER;
    wanted.insert(wanted.end(), KINDS[2].records.begin(), KINDS[2].records.end());
    EXPECT_TRUE(same(records(), wanted)) << describe(records());
}

TEST_F(ElementEditTest, APasteThatFillsTheFigureFitsAndAFullFigureRefusesTheNext) {
    Records figure;
    // MAX_DETAILS / 2 - 2 lines of two records fill all but four places, and the circle takes two
    // of those. The two left are exactly enough for one pasted circle. The lines lie low in the
    // window, away from the circle's top.
    for (int i = 0; i < MAX_DETAILS / 2 - 2; ++i) {
        figure.push_back(rec(DETAIL_MOVE, -0.4 + 0.01 * i, -0.18));
        figure.push_back(rec(DETAIL_DRAW, -0.4 + 0.01 * i, -0.17));
    }
    const Records circle = KINDS[2].records;
    figure.insert(figure.end(), circle.begin(), circle.end());
    ASSERT_EQ(figure.size(), static_cast<size_t>(MAX_DETAILS - 2));
    show(figure);
    const Pixel top = top_of_column();
    click(top);
    run_menu_bar();
    ASSERT_EQ(test_support::pixel(top.x, top.y), pick_color) << "the circle is selected";
    keys({Step::key(3), Step::key(22)});  // copy, paste: exactly fills the figure
    run_menu_bar();
    ASSERT_EQ(detail_count, MAX_DETAILS);
    const Records full = records();
    keys({Step::key(22)});
    // Each refusal is reported and waits for a key, so an answer is queued straight after the
    // paste and again after Ctrl+D.
    test_support::answer_error(*host);
    keys({Step::key(4)});
    test_support::answer_error(*host);
    run_menu_bar();
    EXPECT_TRUE(same(records(), full)) << "refused: " << describe(records());
    // A single undo must take back the one paste that fitted. Had a refused paste or duplicate
    // been recorded as a step, the figure would still be full here.
    keys({Step::key(dev::KEY_UNDO)});
    run_menu_bar();
    EXPECT_TRUE(same(records(), figure)) << "a refused paste is no undo step";
}

// ---- snapping ----------------------------------------------------------------------------

class SnapTest : public ElementEditTest {
protected:
    void choose_insert(int row) {
        const Pixel insert = cell(3, 1), entry = cell(3, 2 + row);
        host->add({Step::idle(), Step::move(insert.x, insert.y), Step::idle(), Step::press(),
                   Step::idle(), Step::move(entry.x, entry.y), Step::idle(), Step::release()});
    }
    void drag(Pixel p, Pixel r) {
        host->add({Step::idle(), Step::move(p.x, p.y), Step::press(), Step::move(r.x, r.y),
                   Step::release()});
    }
    void end_command() {
        host->add({Step::idle(), Step::move(600, 420), Step::press(), Step::release()});
    }
    // The device point of a stored point lies on a dot: a whole number of
    // steps (in pixels) from the dot nearest to world (0, 0).
    static bool on_dot(double wx, double wy, int step) {
        const GWINDOW& g = gwindows[1];
        const auto device = [&g](double x, double y) {
            return std::pair{g.dev_left + (x - g.min_x) * g.x_scale,
                             g.dev_top + (g.max_y - y) * g.y_scale};
        };
        const auto [ox, oy] = device(0.0, 0.0);
        const auto [dx, dy] = device(wx, wy);
        const auto whole = [step](double v) {
            const double k = v / step;
            return std::abs(k - std::round(k)) < 1e-4;
        };
        return whole(dx - std::round(ox)) && whole(dy - std::round(oy));
    }
};

TEST_F(SnapTest, WithTheGridOnEveryInsertCommandLandsOnGridPoints) {
    const int step = 20;  // the grid starts 20 pixels apart
    keys({Step::key('g')});
    run_menu_bar();
    for (int row : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(row);
        const int16_t count = detail_count;
        choose_insert(row);
        drag({203, 187}, {247, 232});
        if (row == 3) {  // the arc's start and stop angles
            host->add({Step::idle(), Step::move(263, 201), Step::press(), Step::release()});
            host->add({Step::idle(), Step::move(205, 151), Step::press(), Step::release()});
        }
        end_command();
        run_menu_bar();
        ASSERT_GT(detail_count, count);
        for (int16_t i = count; i < detail_count; ++i) {
            const FIG_DETAIL& d = detail_array[i];
            // A radius and an arc's corners follow from picks; they are no picks.
            if (d.type == DETAIL_CIRCLE || d.type == DETAIL_ARC_CORNER1 ||
                d.type == DETAIL_ARC_CORNER2)
                continue;
            EXPECT_TRUE(on_dot(d.x, d.y, step))
                << i << ": " << +d.type << " " << +d.x << " " << +d.y;
        }
    }
}

TEST_F(SnapTest, WithPointSnapARectangleStartsExactlyOnAVertex) {
    show(OTHER);
    const Pixel vertex = test_support::device_of(OTHER[1].x, OTHER[1].y);
    keys({Step::key('p')});
    run_menu_bar();
    choose_insert(2);
    // The press is 4 pixels right of the vertex and 3 above it, 5 pixels away, so it only reaches
    // the vertex by snapping.
    drag({static_cast<int16_t>(vertex.x + 4), static_cast<int16_t>(vertex.y - 3)},
         {static_cast<int16_t>(vertex.x + 40), static_cast<int16_t>(vertex.y + 50)});
    end_command();
    run_menu_bar();
    // OTHER's two records and the rectangle's five.
    ASSERT_EQ(detail_count, 7);
    EXPECT_EQ(+detail_array[2].type, DETAIL_MOVE);
    // Compared exactly: the vertex's own coordinates must be taken over, since a conversion from
    // its pixel would be slightly off.
    EXPECT_EQ(+detail_array[2].x, +OTHER[1].x);
    EXPECT_EQ(+detail_array[2].y, +OTHER[1].y);
}

// Of two stored points equally near the pick, the first drawn is taken:
// +0 and -0 lie at one place but are two values, so the stored sign tells
// which one won.
TEST_F(SnapTest, OfTwoEquallyNearPointsTheFirstWins) {
    const Records plus{rec(DETAIL_MOVE, 0.0, 0.1), rec(DETAIL_DRAW, 0.1, 0.2)};
    const Records minus{rec(DETAIL_MOVE, -0.0, 0.1), rec(DETAIL_DRAW, -0.1, 0.2)};
    struct Case {
        const char* name;
        Records first, second;
        bool negative;
    };
    for (const Case& c :
         {Case{"+0 first", plus, minus, false}, Case{"-0 first", minus, plus, true}}) {
        SCOPED_TRACE(c.name);
        detail_count = 0;
        editing_session.element_edit = ElementEditState{};
        show(join_records(c.first, c.second));
        keys({Step::key('p')});
        run_menu_bar();
        const Pixel vertex = test_support::device_of(0.0, 0.1);
        choose_insert(1);
        drag({static_cast<int16_t>(vertex.x + 1), static_cast<int16_t>(vertex.y + 3)},
             {static_cast<int16_t>(vertex.x + 40), static_cast<int16_t>(vertex.y + 50)});
        end_command();
        run_menu_bar();
        ASSERT_EQ(detail_count, 6);
        EXPECT_EQ(+detail_array[4].x, 0.0f);
        EXPECT_EQ(std::signbit(+detail_array[4].x), c.negative);
        EXPECT_EQ(+detail_array[4].y, 0.1f);
    }
}

TEST_F(SnapTest, BothOffPicksLandWhereThePointerWas) {
    // Each key is a switch, so pressing both twice turns the snaps on and off again. This also
    // shows that nothing of them remains.
    keys({Step::key('g'), Step::key('p'), Step::key('g'), Step::key('p')});
    run_menu_bar();
    choose_insert(4);
    drag({203, 187}, {247, 232});
    end_command();
    run_menu_bar();
    ASSERT_EQ(detail_count, 2);
    double x = 0, y = 0;
    c_device_to_world(1, 203, 187, &x, &y);
    // The press point goes through the same conversion and the same rounding to float as the pick,
    // so the results must be equal.
    EXPECT_EQ(+detail_array[0].x, static_cast<float>(x));
    EXPECT_EQ(+detail_array[0].y, static_cast<float>(y));
}

TEST_F(SnapTest, TheGridIsDrawnAsDotsAndGoesWithG) {
    const GWINDOW& g = gwindows[1];
    // Pixels inside the window without its edge rows and columns, the same area that dots()
    // counts.
    const int inside = (g.dev_right - g.dev_left - 1) * (g.dev_bottom - g.dev_top - 1);
    auto dots = [&] {
        return test_support::count_colour(g.dev_left + 1, g.dev_top + 1, g.dev_right - 1,
                                          g.dev_bottom - 1, 8);
    };
    EXPECT_EQ(dots(), 0);
    keys({Step::key('g')});
    run_menu_bar();
    const int at_20 = dots();
    // Dots 20 pixels apart come to one in 400 pixels. The bounds of one in 625 and one in 100
    // allow for the grid's position and the window's edges.
    EXPECT_GT(at_20, inside / (25 * 25));
    EXPECT_LT(at_20, inside / (10 * 10));
    keys({Step::key('[')});
    run_menu_bar();
    EXPECT_GT(dots(), at_20) << "finer";
    // The first key undoes the finer step and the second goes one step coarser than the start.
    keys({Step::key(']'), Step::key(']')});
    run_menu_bar();
    EXPECT_LT(dots(), at_20) << "coarser";
    keys({Step::key('g')});
    run_menu_bar();
    EXPECT_EQ(dots(), 0);
}

}  // namespace

namespace {

// ---- a press owns the pointer: click, threshold, the menu bar, the release ----------------

class PressTest : public ElementEditTest {
protected:
    // A press at p, the pointer through each point, the release at the last.
    void press_path(Pixel p, std::initializer_list<Pixel> path) {
        host->add({Step::move(p.x, p.y), Step::idle(), Step::press(), Step::idle()});
        for (const Pixel& q : path) host->add({Step::move(q.x, q.y), Step::idle()});
        host->add({Step::release(), Step::idle()});
    }
    // The figure shown anew as a loaded one: nothing selected, nothing to
    // undo, nothing unsaved.
    void start_with(const Records& r) {
        detail_count = 0;
        editing_session.element_edit.selected.clear();
        editing_session.element_edit.clicked = false;
        show(r);
        note_figure_saved();
    }
    static Pixel shifted(Pixel p, int dx, int dy) {
        return {static_cast<int16_t>(p.x + dx), static_cast<int16_t>(p.y + dy)};
    }
    static WorldPoint world(Pixel p) { return world_of_device(p.x, p.y); }
};

TEST_F(PressTest, APressMovesTheElementOnlyOnceThePointerIsPastTheThreshold) {
    const Records circle = join_records(KINDS[2].records, OTHER);
    struct Case {
        int dx, dy;
        bool moves;
    };
    for (const Case c : {Case{0, 0, false}, Case{2, 1, false}, Case{-3, 3, false}, Case{4, 0, true},
                         Case{0, -5, true}, Case{5, 2, true}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        start_with(circle);
        const Pixel top = top_of_column();
        const Pixel to = shifted(top, c.dx, c.dy);
        press_path(top, {to});
        run_menu_bar();
        if (!c.moves) {
            EXPECT_EQ(test_support::pixel(top.x, top.y), pick_color) << "chosen by the press";
            EXPECT_TRUE(same(records(), circle)) << describe(records());
            EXPECT_FALSE(figure_has_unsaved_changes()) << "a click is no edit";
            EXPECT_FALSE(undo_step()) << "and no undo step";
            continue;
        }
        // Past the threshold the element follows the pointer from the press.
        const WorldPoint a = world(top), b = world(to);
        Records wanted = circle;
        wanted[0].x = static_cast<float>(wanted[0].x + (b.x - a.x));
        wanted[0].y = static_cast<float>(wanted[0].y + (b.y - a.y));
        EXPECT_TRUE(same(records(), wanted)) << describe(records());
        EXPECT_TRUE(figure_has_unsaved_changes());
        EXPECT_TRUE(undo_step());
    }
}

TEST_F(PressTest, ADragThatEndsWhereItBeganAddsNoUndoStep) {
    const Records circle = join_records(KINDS[2].records, OTHER);
    start_with(circle);
    const Pixel top = top_of_column();
    press_path(top, {shifted(top, 20, 0), shifted(top, 20, 15), top});
    run_menu_bar();
    EXPECT_TRUE(same(records(), circle)) << describe(records());
    EXPECT_FALSE(figure_has_unsaved_changes());
    EXPECT_FALSE(undo_step());
    EXPECT_EQ(test_support::pixel(top.x, top.y), pick_color) << "still chosen";
}

// Dragged onto a button of the menu bar and down where its drop-down
// would open, released on an entry's place: the drop-down never opens, the
// entry never runs (EXIT's Confirm would end the process). A release on the
// figure there moves the element there; one on the menu bar moves nothing.
TEST_F(PressTest, ADragOntoTheMenuBarOpensNothingAndRunsNothing) {
    const Records circle = join_records(KINDS[2].records, OTHER);
    struct Case {
        const char* name;
        Pixel button, release;
        bool moves;
    };
    for (const Case c : {Case{"CHANGE, redraw", cell(13, 1), cell(13, 4), true},
                         Case{"EXIT, Confirm", cell(71, 1), cell(71, 2), true},
                         Case{"INSERT, released on it", cell(3, 1), cell(3, 1), false}}) {
        SCOPED_TRACE(c.name);
        start_with(circle);
        const Pixel top = top_of_column();
        int drop_down_shown = 0;
        host->on_poll = [&] { drop_down_shown += twindows[DROP_DOWN_WINDOW].hidden != 1; };
        press_path(top, {shifted(top, 10, -10), c.button, c.release});
        // Then a click on empty space, which the menu bar answers.
        host->add({Step::move(600, 420), Step::idle(), Step::press(), Step::idle(), Step::release(),
                   Step::idle()});
        run_menu_bar();
        host->on_poll = nullptr;
        EXPECT_EQ(drop_down_shown, 0);
        Records wanted = circle;
        if (c.moves) {
            const WorldPoint a = world(top), b = world(c.release);
            wanted[0].x = static_cast<float>(wanted[0].x + (b.x - a.x));
            wanted[0].y = static_cast<float>(wanted[0].y + (b.y - a.y));
        }
        EXPECT_TRUE(same(records(), wanted)) << describe(records());
        EXPECT_EQ(undo_step(), c.moves) << "a step only for a move";
    }
}

// The choice for a release outside the figure window: the move is
// cancelled, the element drawn where it was.
TEST_F(PressTest, AReleaseOutsideTheFigureWindowMovesNothing) {
    const Records circle = join_records(KINDS[2].records, OTHER);
    start_with(circle);
    const Pixel top = top_of_column();
    const GWINDOW& g = gwindows[1];
    const Pixel below{top.x, static_cast<int16_t>(g.dev_bottom + 3)};
    press_path(top, {shifted(top, 0, 40), below});
    run_menu_bar();
    EXPECT_TRUE(same(records(), circle)) << describe(records());
    EXPECT_FALSE(undo_step());
    EXPECT_EQ(test_support::pixel(top.x, top.y + 40), 0) << "nothing left where it went";
    EXPECT_NE(test_support::pixel(top.x, top.y), 0);
}

// ---- snaps land the element exactly --------------------------------------------------------

// An element of each kind grabbed near one of its snap points (the anchor:
// the snap point nearest the press), the record storing it, and the grab.
struct LandingCase {
    const char* name;
    Records records;
    int16_t anchor;   // index of the anchor's record
    WorldPoint grab;  // a point of the drawn element near the anchor
};

const LandingCase LANDINGS[] = {
    {"rectangle_corner", KINDS[0].records, 1, {0.19, 0.1}},
    {"line_end", KINDS[1].records, 1, {0.195, 0.1195}},
    {"circle_centre", KINDS[2].records, 0, {0.0, 0.12}},
    {"arc_centre", KINDS[3].records, 0, {0.0, 0.12}},
    {"ellipse_corner", KINDS[4].records, 0, {-0.2, 0.0}},
};

class LandingTest : public PressTest, public ::testing::WithParamInterface<LandingCase> {
protected:
    // The records with the element moved so that its anchor lands on t: the
    // anchor's record holds t itself.
    static Records landed(const LandingCase& c, WorldPoint t) {
        Records out = c.records;
        const double dx = t.x - out[static_cast<size_t>(c.anchor)].x,
                     dy = t.y - out[static_cast<size_t>(c.anchor)].y;
        translate(out, dx, dy);
        out[static_cast<size_t>(c.anchor)].x = static_cast<float>(t.x);
        out[static_cast<size_t>(c.anchor)].y = static_cast<float>(t.y);
        return out;
    }
    // The drawn pixel of the element nearest the grab point.
    Pixel grab_pixel() {
        const Pixel near = test_support::device_of(GetParam().grab.x, GetParam().grab.y);
        const Records r = records();
        for (int reach = 0; reach <= 3; ++reach)
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (test_support::pixel(near.x + dx, near.y + dy) == LINE_COLOUR)
                        return shifted(near, dx, dy);
        ADD_FAILURE() << "nothing drawn near the grab";
        return near;
    }
    // Drags the element from the grab by the pixels from its anchor to the
    // point t, plus a miss; returns nothing, the figure holds the result.
    void drag_anchor_to(WorldPoint t, int miss_x, int miss_y) {
        const Pixel g = grab_pixel();
        const FIG_DETAIL& a = GetParam().records[static_cast<size_t>(GetParam().anchor)];
        const WorldPoint from = device_of_world({a.x, a.y}), to = device_of_world(t);
        const Pixel end = shifted(g, static_cast<int>(std::lround(to.x - from.x)) + miss_x,
                                  static_cast<int>(std::lround(to.y - from.y)) + miss_y);
        press_path(g, {shifted(g, 8, 8), end});
        run_menu_bar();
    }
    void expect_element(const Records& wanted) {
        const Records r = records();
        ASSERT_GE(r.size(), wanted.size());
        const Records mine(r.begin(), r.begin() + static_cast<long>(wanted.size()));
        const FIG_DETAIL& got = mine[static_cast<size_t>(GetParam().anchor)];
        const FIG_DETAIL& want = wanted[static_cast<size_t>(GetParam().anchor)];
        // Bit for bit at the anchor; within a float's rounding elsewhere.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
            << +got.x << " " << +got.y << " wanted " << +want.x << " " << +want.y;
        for (size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_EQ(+mine[i].type, +wanted[i].type);
            EXPECT_NEAR(+mine[i].x, +wanted[i].x, 1e-6) << i;
            EXPECT_NEAR(+mine[i].y, +wanted[i].y, 1e-6) << i;
        }
    }
};

// Point snap: the anchor dropped 2 pixels off another element's vertex
// lands on its stored value.
TEST_P(LandingTest, WithPointSnapTheAnchorLandsOnTheOtherElementsStoredPoint) {
    const Records target{rec(DETAIL_MOVE, 0.3512345, -0.1598765), rec(DETAIL_DRAW, 0.42, -0.19)};
    start_with(join_records(GetParam().records, target));
    keys({Step::key('p')});
    run_menu_bar();
    const WorldPoint t{target[0].x, target[0].y};
    drag_anchor_to(t, 2, -1);
    expect_element(landed(GetParam(), t));
    EXPECT_TRUE(undo_step()) << "one step";
    EXPECT_TRUE(same(records(), join_records(GetParam().records, target)));
}

// The grid: the anchor lands on a dot, holding exactly what an insert
// picked at that dot stores.
TEST_P(LandingTest, WithTheGridTheAnchorLandsOnADotAsAnInsertStoresIt) {
    start_with(GetParam().records);
    keys({Step::key('g')});
    run_menu_bar();
    // A dot: 20 pixels apart from the dot nearest to world (0, 0).
    const WorldPoint zero = device_of_world({0.0, 0.0});
    const Pixel dot{static_cast<int16_t>(std::lround(zero.x) + 60),
                    static_cast<int16_t>(std::lround(zero.y) + 40)};
    ASSERT_EQ(test_support::pixel(dot.x, dot.y), 8) << "a dot is drawn there";
    const WorldPoint t = world_of_device(dot.x, dot.y);  // what a pick there gives
    drag_anchor_to(t, 3, 4);
    expect_element(landed(GetParam(), t));
    // The insert of a circle with its centre picked near that dot.
    detail_count = 0;
    editing_session.element_edit.selected.clear();
    redraw_in_last_view();
    const Pixel insert = cell(3, 1), entry = cell(3, 6);
    host->add({Step::idle(), Step::move(insert.x, insert.y), Step::idle(), Step::press(),
               Step::idle(), Step::move(entry.x, entry.y), Step::idle(), Step::release()});
    host->add({Step::idle(), Step::move(static_cast<int16_t>(dot.x + 3), dot.y), Step::press(),
               Step::move(static_cast<int16_t>(dot.x + 40), dot.y), Step::release()});
    host->add({Step::idle(), Step::move(600, 420), Step::press(), Step::release()});
    run_menu_bar();
    ASSERT_GE(detail_count, 1);
    const Records wanted = landed(GetParam(), t);
    const FIG_DETAIL& want = wanted[static_cast<size_t>(GetParam().anchor)];
    EXPECT_EQ(+detail_array[0].x, +want.x);
    EXPECT_EQ(+detail_array[0].y, +want.y);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LandingTest, ::testing::ValuesIn(LANDINGS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PressTest, TheGridsDotsAreEvenlySpacedAlongRowsAndColumns) {
    keys({Step::key('g')});
    run_menu_bar();
    const GWINDOW& g = gwindows[1];
    const WorldPoint zero = device_of_world({0.0, 0.0});
    const int row = static_cast<int>(std::lround(zero.y)),
              column = static_cast<int>(std::lround(zero.x));
    auto gaps = [](const std::vector<int>& at) {
        std::vector<int> out;
        for (size_t i = 1; i < at.size(); ++i) out.push_back(at[i] - at[i - 1]);
        return out;
    };
    for (int step : {20, 25, 10}) {
        SCOPED_TRACE(step);
        if (step == 25) keys({Step::key(']')});
        if (step == 10) keys({Step::key('['), Step::key('['), Step::key('[')});
        run_menu_bar();
        std::vector<int> xs, ys;
        for (int x = g.dev_left + 1; x < g.dev_right; ++x)
            if (test_support::pixel(x, row) == 8) xs.push_back(x);
        for (int y = g.dev_top + 1; y < g.dev_bottom; ++y)
            if (test_support::pixel(column, y) == 8) ys.push_back(y);
        ASSERT_GT(xs.size(), 10u);
        ASSERT_GT(ys.size(), 10u);
        EXPECT_EQ(gaps(xs), std::vector<int>(xs.size() - 1, step));
        EXPECT_EQ(gaps(ys), std::vector<int>(ys.size() - 1, step));
    }
}

// ']' at the coarsest step and '[' at the finest change nothing.
TEST_F(PressTest, TheGridStepsStopAtTheirEnds) {
    const GWINDOW& g = gwindows[1];
    auto dots = [&] {
        return test_support::count_colour(g.dev_left + 1, g.dev_top + 1, g.dev_right - 1,
                                          g.dev_bottom - 1, 8);
    };
    keys({Step::key('g'), Step::key(']')});
    run_menu_bar();
    const int coarsest = dots();
    keys({Step::key(']')});
    run_menu_bar();
    EXPECT_EQ(dots(), coarsest);
    keys({Step::key('['), Step::key('['), Step::key('[')});
    run_menu_bar();
    const int finest = dots();
    EXPECT_GT(finest, coarsest);
    keys({Step::key('[')});
    run_menu_bar();
    EXPECT_EQ(dots(), finest);
}

}  // namespace

namespace {

// ---- picks and highlights follow what the screen shows --------------------------------

class ShownTest : public PressTest {
protected:
    int pick_coloured() const {
        const GWINDOW& g = gwindows[1];
        return test_support::count_colour(g.dev_left + 1, g.dev_top + 1, g.dev_right - 1,
                                          g.dev_bottom - 1, pick_color);
    }
};

// The arc is drawn with its construction dot, as the figure is; a click on
// the dot, far from the finished arc, picks nothing and nothing turns to
// the pick colour.
TEST_F(ShownTest, AClickOnAnArcsConstructionDotPicksNothing) {
    start_with(KINDS[3].records);
    const GWINDOW& g = gwindows[1];
    const Pixel centre = test_support::device_of(0.0, 0.0);
    // The finished arc is the upper half (from angle 0 to 180 degrees).
    std::vector<Pixel> far_from_arc;
    for (int y = centre.y + 8; y < g.dev_bottom; ++y)
        for (int x = g.dev_left + 1; x < g.dev_right; ++x)
            if (test_support::pixel(x, y) == LINE_COLOUR)
                far_from_arc.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    ASSERT_FALSE(far_from_arc.empty()) << "the construction dot is drawn";
    const Records r = records();
    for (const Pixel& p : far_from_arc)
        EXPECT_FALSE(element_under(r, p.x, p.y)) << p.x << "," << p.y << " from the centre "
                                                 << std::hypot(p.x - centre.x, p.y - centre.y);
    click(far_from_arc.front());
    run_menu_bar();
    EXPECT_EQ(pick_coloured(), 0);
    EXPECT_EQ(test_support::pixel(far_from_arc.front().x, far_from_arc.front().y), LINE_COLOUR);
    // The finished arc itself picks, and only it turns to the pick colour.
    const Pixel top = top_of_column();
    click(top);
    run_menu_bar();
    EXPECT_EQ(test_support::pixel(top.x, top.y), pick_color);
    EXPECT_EQ(test_support::pixel(far_from_arc.front().x, far_from_arc.front().y), LINE_COLOUR);
}

// A text window over the figure: shown, filled in the elements' own colour
// over an element; and shown then hidden without putting back what was
// under it, as the figures list leaves the screen (its text in the
// elements' colour). Neither lets a click reach the element under it, and
// no highlight is drawn over it.
TEST_F(ShownTest, NothingUnderATextWindowIsPickedOrHighlighted) {
    for (const bool hidden_after : {false, true}) {
        SCOPED_TRACE(hidden_after ? "hidden, its pixels left" : "shown");
        start_with(join_records(KINDS[2].records, OTHER));
        const Pixel top = top_of_column();
        // Rows and columns of cells about the circle's top.
        const int16_t column = static_cast<int16_t>(top.x / cell_width + 1),
                      row = static_cast<int16_t>(top.y / cell_height + 1);
        c_position_twindow(LIST_WINDOW, static_cast<int16_t>(column - 3),
                           static_cast<int16_t>(row - 1), static_cast<int16_t>(column + 3),
                           static_cast<int16_t>(row + 1));
        c_setcol(LIST_WINDOW, TWIN_FILL, hidden_after ? 0 : LINE_COLOUR);
        c_setcol(LIST_WINDOW, TWIN_TEXT, hidden_after ? LINE_COLOUR : 0);
        c_set_twindow(LIST_WINDOW, 1, 0);
        c_write(LIST_WINDOW, "#######\n#######\n#######");
        if (hidden_after) c_set_twindow(LIST_WINDOW, 0, 0);
        const TWINDOW& list = twindows[LIST_WINDOW];
        const Records r = records();
        int inked = 0;
        for (int16_t y = list.frame_top; y <= list.frame_bottom; ++y)
            for (int16_t x = list.frame_left; x <= list.frame_right; ++x)
                inked += test_support::pixel(x, y) == LINE_COLOUR;
        // Clicks farther inside than the reach.
        for (auto y = static_cast<int16_t>(list.frame_top + PICK_REACH + 1);
             y < list.frame_bottom - PICK_REACH; ++y)
            for (auto x = static_cast<int16_t>(list.frame_left + PICK_REACH + 1);
                 x < list.frame_right - PICK_REACH; ++x)
                EXPECT_FALSE(element_under(r, x, y)) << x << "," << y;
        ASSERT_GT(inked, 0) << "the window's text is in the elements' colour";
        click(top);
        keys({Step::key(1)});  // Ctrl+A: every element, the circle too
        run_menu_bar();
        for (int16_t y = list.frame_top; y <= list.frame_bottom; ++y)
            for (int16_t x = list.frame_left; x <= list.frame_right; ++x)
                EXPECT_NE(test_support::pixel(x, y), pick_color) << x << "," << y;
        EXPECT_GT(pick_coloured(), 0) << "what shows of the selection is highlighted";
        c_set_twindow(LIST_WINDOW, 0, 0);
        c_position_twindow(LIST_WINDOW, 2, 3, 79, 28);
    }
}

// The window's border is not an element's ink: a line drawn along it picks
// only by its pixels inside.
TEST_F(ShownTest, TheWindowsBorderIsNotInkForAPick) {
    const GWINDOW& g = gwindows[1];
    start_with({rec(DETAIL_MOVE, g.min_x, 0.1), rec(DETAIL_DRAW, g.min_x, -0.1)});
    const Pixel on_border = test_support::device_of(g.min_x, 0.0);
    ASSERT_EQ(on_border.x, g.dev_left);
    ASSERT_EQ(test_support::pixel(on_border.x, on_border.y), LINE_COLOUR)
        << "drawn over the border";
    const Records r = records();
    for (int dx : {0, 1, 2, 3})
        EXPECT_FALSE(element_under(r, static_cast<int16_t>(on_border.x + dx), on_border.y)) << dx;
}

// A highlight drawn over the figure does not change what the drawing
// carries to the next one (the centre of a circle without its own move).
TEST_F(ShownTest, TheSelectionsHighlightChangesNothingOfTheNextDrawing) {
    const Records figure{rec(DETAIL_MOVE, -0.2, 0.0), rec(DETAIL_CIRCLE, 0.05),
                         rec(DETAIL_MOVE, 0.2, 0.0), rec(DETAIL_CIRCLE, 0.05)};
    const Records next{rec(DETAIL_CIRCLE, 0.1)};  // about the centre carried over
    std::vector<uint8_t> drawn[2];
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "the first circle selected" : "nothing selected");
        editing_session.carried = {};
        start_with(figure);
        if (selected) {
            click(test_support::device_of(-0.2, 0.05));
            run_menu_bar();
            ASSERT_GT(pick_coloured(), 0);
        }
        redraw_in_last_view();
        detail_count = 0;
        editing_session.element_edit.selected.clear();
        show(next);
        const GWINDOW& g = gwindows[1];
        for (int y = g.dev_top; y <= g.dev_bottom; ++y)
            for (int x = g.dev_left; x <= g.dev_right; ++x)
                drawn[selected].push_back(static_cast<uint8_t>(test_support::pixel(x, y)));
    }
    EXPECT_EQ(test_support::count_differences(drawn[0], drawn[1]), 0);
}

// In a view at scale 2 an inserted circle is stored turned back through
// the view (half the picked point and radius about the origin) and drawn
// where it was picked: its drawn rim is under the release and picks it;
// where a stored-as-picked circle would show (twice as far out) shows
// nothing and picks nothing.
TEST_F(ShownTest, AtScaleTwoTheScreenShowsAndPicksWhatTheFigureHolds) {
    start_with({});
    redraw_figure(2.0, 0.0, 0.0);
    const Pixel centre{360, 250}, rim{400, 250};
    const Pixel insert = cell(3, 1), entry = cell(3, 6);
    host->add({Step::idle(), Step::move(insert.x, insert.y), Step::idle(), Step::press(),
               Step::idle(), Step::move(entry.x, entry.y), Step::idle(), Step::release()});
    host->add({Step::idle(), Step::move(centre.x, centre.y), Step::press(),
               Step::move(rim.x, rim.y), Step::release()});
    host->add({Step::idle(), Step::move(600, 420), Step::press(), Step::release()});
    run_menu_bar();
    ASSERT_EQ(detail_count, 2);
    const WorldPoint c = world(centre), e = world(rim);
    EXPECT_EQ(+detail_array[0].x, static_cast<float>(c.x / 2)) << "turned back through the view";
    EXPECT_EQ(+detail_array[0].y, static_cast<float>(c.y / 2));
    EXPECT_EQ(+detail_array[1].x, static_cast<float>(std::hypot(e.x - c.x, e.y - c.y) / 2));
    const Records r = records();
    const Pixel elsewhere = test_support::device_of(2 * c.x + 2 * (e.x - c.x), 2 * c.y);
    bool inked = false, inked_elsewhere = false;
    for (int dx = -1; dx <= 1; ++dx) {
        inked = inked || test_support::pixel(rim.x + dx, rim.y) != 0;
        inked_elsewhere =
            inked_elsewhere || test_support::pixel(elsewhere.x + dx, elsewhere.y) != 0;
    }
    EXPECT_TRUE(inked) << "drawn where it was picked";
    EXPECT_TRUE(element_under(r, rim.x, rim.y));
    EXPECT_FALSE(inked_elsewhere);
    EXPECT_FALSE(element_under(r, elsewhere.x, elsewhere.y));
}

}  // namespace

namespace {

// ---- point snap's reach, the origin, the pickers' feedback --------------------------------

class PickSnapTest : public SnapTest {
protected:
    // A circle inserted with its centre picked at p (radius 40 pixels).
    void insert_circle_at(Pixel p) {
        choose_insert(4);
        drag(p, {static_cast<int16_t>(p.x + 40), p.y});
        end_command();
        run_menu_bar();
    }
};

// The target sits exactly where pixel (400, 300) is picked: a pick 6 pixels
// from it (along an axis or aslant) snaps onto it, one farther does not.
TEST_F(PickSnapTest, PointSnapReachesSixPixelsAndNoFarther) {
    const WorldPoint t = world_of_device(400, 300);
    const Records target{rec(DETAIL_MOVE, t.x, t.y), rec(DETAIL_DRAW, t.x + 0.1, t.y)};
    keys({Step::key('p')});
    run_menu_bar();
    struct Case {
        int dx, dy;
        bool snaps;
    };
    for (const Case c : {Case{6, 0, true}, Case{0, -6, true}, Case{4, 4, true}, Case{7, 0, false},
                         Case{0, 7, false}, Case{5, 4, false}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        detail_count = 0;
        show(target);
        const Pixel at{static_cast<int16_t>(400 + c.dx), static_cast<int16_t>(300 + c.dy)};
        insert_circle_at(at);
        ASSERT_EQ(detail_count, 4);
        const WorldPoint raw = world_of_device(at.x, at.y);
        const WorldPoint wanted = c.snaps ? WorldPoint{target[0].x, target[0].y} : raw;
        EXPECT_EQ(+detail_array[2].x, static_cast<float>(wanted.x));
        EXPECT_EQ(+detail_array[2].y, static_cast<float>(wanted.y));
    }
}

// After a new origin (its x and y apart) and a redraw at scale 2, point
// snap finds a vertex where it is drawn and stores the vertex's own value.
TEST_F(PickSnapTest, PointSnapFindsTheVertexWhereAScaledViewDrawsIt) {
    current_figure.origin_x = 0.1f;
    current_figure.origin_y = -0.05f;
    const Records line{rec(DETAIL_MOVE, 0.15, 0.05), rec(DETAIL_DRAW, 0.17, 0.08)};
    show(line);
    redraw_figure(2.0, current_figure.origin_x, current_figure.origin_y);
    keys({Step::key('p')});
    run_menu_bar();
    // Drawn at (0.2, 0.15): twice its distance from the origin.
    const WorldPoint d = device_of_world({0.2, 0.15});
    const Pixel near{static_cast<int16_t>(std::lround(d.x) + 3),
                     static_cast<int16_t>(std::lround(d.y) - 2)};
    ASSERT_NE(
        test_support::pixel(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y))),
        0);
    insert_circle_at(near);
    ASSERT_EQ(detail_count, 4);
    EXPECT_EQ(+detail_array[2].x, +line[0].x);
    EXPECT_EQ(+detail_array[2].y, +line[0].y);
}

// With the grid on, the cross-hair of a pick stands on the dot the press
// snaps to, not on the pointer's pixel.
TEST_F(PickSnapTest, TheCrossHairShowsWhereTheSnappedPickLands) {
    keys({Step::key('g')});
    run_menu_bar();
    const WorldPoint zero = device_of_world({0.0, 0.0});
    const int dot_x = static_cast<int>(std::lround(zero.x)) + 100,
              dot_y = static_cast<int>(std::lround(zero.y)) - 60;
    const Pixel press{static_cast<int16_t>(dot_x + 6), static_cast<int16_t>(dot_y - 7)};
    int on_dot = 0, on_pointer = 0;
    choose_insert(2);
    host->add({Step::idle(), Step::move(press.x, press.y), Step::press(), Step::idle(),
               Step::move(static_cast<int16_t>(press.x + 40), static_cast<int16_t>(press.y + 30)),
               Step::idle()});
    host->on_poll = [&] {
        on_dot += test_support::pixel(dot_x, 10 + gwindows[1].dev_top) == pick_color;
        on_pointer += test_support::pixel(press.x, 10 + gwindows[1].dev_top) == pick_color;
    };
    host->add({Step::release()});
    end_command();
    run_menu_bar();
    host->on_poll = nullptr;
    EXPECT_GT(on_dot, 0) << "the cross-hair's column on the dot";
    EXPECT_EQ(on_pointer, 0);
}

// ---- many at once -------------------------------------------------------------------------

class ManyTest : public PressTest {
protected:
    static std::vector<int16_t> selected() {
        std::vector<int16_t> s = editing_session.element_edit.selected;
        std::sort(s.begin(), s.end());
        return s;
    }
};

TEST_F(ManyTest, ASecondClickAtTheSamePlacePicksTheNextElementUnderThePointer) {
    // Two circles drawn on the same pixels, a third apart.
    const Records circles{rec(DETAIL_MOVE, 0.0, 0.0), rec(DETAIL_CIRCLE, 0.12),
                          rec(DETAIL_MOVE, 0.0, 0.0), rec(DETAIL_CIRCLE, 0.12),
                          rec(DETAIL_MOVE, 0.3, 0.1), rec(DETAIL_CIRCLE, 0.05)};
    start_with(circles);
    const Pixel top = top_of_column();
    const Pixel near = shifted(top, 1, -1);
    struct Step_ {
        Pixel at;
        int16_t wanted;
    };
    // The top one first, then the one under it, then round again; a click
    // elsewhere on the same circles starts from the top one again.
    for (const Step_ s : {Step_{top, 2}, Step_{near, 0}, Step_{top, 2},
                          Step_{test_support::device_of(0.0, -0.12), 2}}) {
        click(s.at);
        run_menu_bar();
        EXPECT_EQ(selected(), std::vector<int16_t>{s.wanted}) << s.at.x << "," << s.at.y;
    }
    // The one underneath can be reached and deleted.
    click(top);
    ext(83);
    run_menu_bar();
    const Records left{circles[2], circles[3], circles[4], circles[5]};
    EXPECT_TRUE(same(records(), left)) << describe(records());
}

TEST_F(ManyTest, ARubberBandSelectsTheElementsWhollyInsideIt) {
    // The circle about the centre, the short line right and below it.
    const Records figure = join_records(KINDS[2].records, OTHER);
    struct Case {
        const char* name;
        WorldPoint from, to;
        bool shift;
        std::vector<int16_t> wanted;
    };
    for (const Case& c :
         {Case{"the circle wholly inside", {-0.2, 0.2}, {0.2, -0.2}, false, {0}},
          Case{"crossing the circle", {-0.2, 0.2}, {0.05, -0.2}, false, {}},
          Case{"the circle crossing its bottom", {-0.2, 0.2}, {0.2, 0.0}, false, {}},
          Case{"the circle crossing its top", {-0.2, 0.0}, {0.2, -0.2}, false, {}},
          Case{"the circle crossing its left", {-0.05, 0.2}, {0.2, -0.2}, false, {}},
          Case{"both inside", {-0.2, 0.2}, {0.45, -0.2}, false, {0, 2}},
          Case{"empty space", {-0.45, 0.2}, {-0.3, 0.1}, false, {}},
          Case{"Shift adds the line", {0.3, -0.1}, {0.45, -0.2}, true, {0, 2}}}) {
        SCOPED_TRACE(c.name);
        start_with(figure);
        click(top_of_column());  // the circle chosen first
        run_menu_bar();
        const Pixel a = test_support::device_of(c.from.x, c.from.y),
                    b = test_support::device_of(c.to.x, c.to.y);
        host->add({Step::move(a.x, a.y), Step::idle(),
                   c.shift ? Step::shift_press() : Step::press(), Step::idle(),
                   Step::move(static_cast<int16_t>((a.x + b.x) / 2), a.y), Step::idle(),
                   Step::move(b.x, b.y), Step::idle(), Step::release(), Step::idle()});
        run_menu_bar();
        EXPECT_EQ(selected(), c.wanted);
        EXPECT_TRUE(same(records(), figure)) << "a band moves nothing";
        EXPECT_FALSE(undo_step());
    }
}

// Ctrl+A chooses every element; an undo and a redo keep the selection on
// the elements that still stand, so that Delete then removes them all.
TEST_F(ManyTest, SelectAllAndTheSelectionKeptThroughUndoAndRedo) {
    const Records figure = join_records(KINDS[2].records, OTHER);
    start_with(figure);
    keys({Step::key(1)});
    run_menu_bar();
    EXPECT_EQ(selected(), (std::vector<int16_t>{0, 2}));
    ext(77);  // Right: both move
    keys({Step::key(dev::KEY_UNDO)});
    run_menu_bar();
    EXPECT_TRUE(same(records(), figure));
    EXPECT_EQ(selected(), (std::vector<int16_t>{0, 2})) << "kept through the undo";
    keys({Step::key(dev::KEY_REDO)});
    run_menu_bar();
    EXPECT_EQ(selected(), (std::vector<int16_t>{0, 2})) << "kept through the redo";
    ext(83);
    run_menu_bar();
    EXPECT_EQ(detail_count, 0);
    // A duplicate taken back: its copy is gone, the original stays chosen.
    start_with(figure);
    click(top_of_column());
    keys({Step::key(4)});  // Ctrl+D: the copy becomes the selection
    keys({Step::key(dev::KEY_UNDO)});
    run_menu_bar();
    EXPECT_TRUE(same(records(), figure));
    EXPECT_TRUE(selected().empty()) << "the copy no longer stands";
}

// Repeated pastes step by the copy offset: into the figure copied from one
// offset further each time, into another from where it was copied; a new
// copy starts again, a refused paste counts for nothing.
TEST_F(ManyTest, RepeatedPastesStepByTheCopyOffset) {
    const Records circle = KINDS[2].records;
    const double step = 10.0 / gwindows[1].x_scale;
    auto centre_of_last = [] {
        return WorldPoint{detail_array[detail_count - 2].x, detail_array[detail_count - 2].y};
    };
    auto expect_offsets = [&](int n) {
        const WorldPoint c = centre_of_last();
        EXPECT_NEAR(c.x, n * step, 1e-6) << n << " offsets, " << detail_count << " records";
        EXPECT_NEAR(c.y, -n * step, 1e-6) << n << " offsets";
    };
    std::snprintf(current_figure.name, sizeof current_figure.name, "%s", "ONE");
    start_with(circle);
    click(top_of_column());
    keys({Step::key(3), Step::key(22)});
    run_menu_bar();
    expect_offsets(1);
    keys({Step::key(22)});
    run_menu_bar();
    expect_offsets(2);
    // Into another figure: where it was copied, then one offset on.
    std::snprintf(current_figure.name, sizeof current_figure.name, "%s", "TWO");
    start_with(OTHER);
    keys({Step::key(22)});
    run_menu_bar();
    expect_offsets(0);
    keys({Step::key(22)});
    run_menu_bar();
    expect_offsets(1);
    // A new copy (here, of the last paste) starts again from it.
    keys({Step::key(3), Step::key(22)});
    run_menu_bar();
    const WorldPoint copied{circle[0].x + step, circle[0].y - step};
    EXPECT_NEAR(centre_of_last().x, copied.x + step, 1e-6);
    // A refused paste: the figure full, then room made again.
    Records full = OTHER;
    while (full.size() + OTHER.size() + circle.size() <= static_cast<size_t>(MAX_DETAILS) - 2)
        full.insert(full.end(), OTHER.begin(), OTHER.end());
    full.insert(full.end(), circle.begin(), circle.end());
    ASSERT_EQ(full.size(), static_cast<size_t>(MAX_DETAILS) - 2);
    start_with(full);
    click(top_of_column());
    keys({Step::key(3), Step::key(22)});  // offset 1: the figure is full
    keys({Step::key(22)});
    test_support::answer_error(*host);  // refused
    ext(83);                            // the pasted copy deleted
    keys({Step::key(22)});              // offset 2, not 3
    run_menu_bar();
    ASSERT_EQ(detail_count, MAX_DETAILS);
    expect_offsets(2);
}

}  // namespace

namespace {

// A turn that would take the selection out of the figure window says so
// and changes nothing: no step, the figure as it was.
TEST_F(PressTest, ATurnThatWouldLeaveTheFigureWindowIsRefused) {
    const GWINDOW& g = gwindows[1];
    const double top = g.max_y - 0.01;
    const Records wide{rec(DETAIL_MOVE, -0.45, top), rec(DETAIL_DRAW, 0.45, top)};
    ASSERT_GT(0.9, g.max_y - g.min_y) << "turned upright it cannot fit";
    start_with(join_records(wide, OTHER));
    click(test_support::device_of(0.0, top));
    keys({Step::key('r')});
    test_support::answer_error(*host);
    run_menu_bar();
    EXPECT_STREQ(error_text, "The selection would leave the figure window: not turned.");
    EXPECT_TRUE(same(records(), join_records(wide, OTHER))) << describe(records());
    EXPECT_FALSE(undo_step());
    // A mirror maps its box onto itself: it fits.
    keys({Step::key('h')});
    run_menu_bar();
    EXPECT_EQ(+detail_array[0].x, 0.45f);
    EXPECT_EQ(+detail_array[1].x, -0.45f);
}

}  // namespace

namespace {

// The band's edges are inside it: an element whose drawn pixels reach the
// band's left or right column is chosen; one a pixel past it is not.
TEST_F(ManyTest, AnElementOnTheRubberBandsEdgeIsInsideIt) {
    const Records line{rec(DETAIL_MOVE, -0.1, 0.05), rec(DETAIL_DRAW, 0.1, 0.05)};
    start_with(line);
    const int16_t row = test_support::device_of(0.0, 0.05).y;
    const GWINDOW& g = gwindows[1];
    int16_t first = -1, last = -1;
    for (int16_t x = g.dev_left; x <= g.dev_right; ++x)
        if (test_support::pixel(x, row) == LINE_COLOUR) {
            if (first < 0) first = x;
            last = x;
        }
    ASSERT_GT(last, first) << "the line drawn along its row";
    struct Case {
        const char* name;
        int16_t left, right;
        std::vector<int16_t> wanted;
    };
    for (const Case& c :
         {Case{"its ends on the band's edges", first, last, {0}},
          Case{"its left end a pixel outside", static_cast<int16_t>(first + 1), last, {}},
          Case{"its right end a pixel outside", first, static_cast<int16_t>(last - 1), {}}}) {
        SCOPED_TRACE(c.name);
        start_with(line);
        const int16_t top = static_cast<int16_t>(row - 10), bottom = static_cast<int16_t>(row + 10);
        host->add({Step::move(c.left, top), Step::idle(), Step::press(), Step::idle(),
                   Step::move(static_cast<int16_t>((c.left + c.right) / 2), top), Step::idle(),
                   Step::move(c.right, bottom), Step::idle(), Step::release(), Step::idle()});
        run_menu_bar();
        EXPECT_EQ(selected(), c.wanted);
    }
}

// ---- handles --------------------------------------------------------------------------------

// Where each kind of KINDS shows its handles, in their order (world units,
// the plain view): a rectangle's and an ellipse's corners from the top-left,
// a line's vertices, a circle's rim point right of its centre, an arc's
// centre and the ends of its start and stop on its circle.
struct HandleKind {
    size_t kind;  // index into KINDS
    std::vector<WorldPoint> handles;
};

const HandleKind HANDLE_KINDS[] = {
    {0, {{-0.2, 0.1}, {0.2, 0.1}, {0.2, -0.1}, {-0.2, -0.1}}},
    {1, {{-0.2, 0.1}, {0.2, 0.12}}},
    {2, {{0.12, 0.0}}},
    {3, {{0.0, 0.0}, {0.12, 0.0}, {-0.12, 0.0}}},
    {4, {{-0.2, 0.1}, {0.2, 0.1}, {0.2, -0.1}, {-0.2, -0.1}}},
};

enum class HandleSnap { none, grid, point };

// The element's records with handle h moved to t (record units), as a user
// expects of each kind.
Records reshaped_by(const Records& r, size_t kind, size_t h, WorldPoint t) {
    const auto f = [](double v) { return static_cast<float>(v); };
    Records out = r;
    switch (kind) {
        case 0: {  // the rectangle: the opposite corner stays
            const std::array<WorldPoint, 4> corners{
                {{-0.2, 0.1}, {0.2, 0.1}, {0.2, -0.1}, {-0.2, -0.1}}};
            const WorldPoint o{static_cast<float>(corners[(h + 2) % 4].x),
                               static_cast<float>(corners[(h + 2) % 4].y)};
            const double l = std::min(t.x, o.x), rt = std::max(t.x, o.x);
            const double tp = std::max(t.y, o.y), b = std::min(t.y, o.y);
            return {rec(DETAIL_MOVE, l, tp), rec(DETAIL_DRAW, rt, tp), rec(DETAIL_DRAW, rt, b),
                    rec(DETAIL_DRAW, l, b), rec(DETAIL_DRAW, l, tp)};
        }
        case 1:  // the line: that vertex
            out[h].x = f(t.x), out[h].y = f(t.y);
            return out;
        case 2:  // the circle: the radius reaches the point
            out[1].x = f(std::hypot(t.x - out[0].x, t.y - out[0].y));
            return out;
        case 3:  // the arc: the centre with its box, or an end
            if (h == 0) {
                const double radius = 0.12f;
                return {rec(DETAIL_MOVE, t.x, t.y),
                        rec(DETAIL_ARC_CORNER1, t.x - radius, t.y + radius),
                        rec(DETAIL_ARC_CORNER2, t.x + radius, t.y - radius), r[3], r[4]};
            }
            out[h + 2].x = f(t.x), out[h + 2].y = f(t.y);
            return out;
        default: {  // the ellipse: the opposite corner stays
            const std::array<WorldPoint, 4> corners{
                {{-0.2, 0.1}, {0.2, 0.1}, {0.2, -0.1}, {-0.2, -0.1}}};
            const WorldPoint o{static_cast<float>(corners[(h + 2) % 4].x),
                               static_cast<float>(corners[(h + 2) % 4].y)};
            return {rec(DETAIL_ELLIPSE_CORNER1, std::min(t.x, o.x), std::max(t.y, o.y)),
                    rec(DETAIL_ELLIPSE_CORNER2, std::max(t.x, o.x), std::min(t.y, o.y))};
        }
    }
}

class HandleBase : public SnapTest {
protected:
    void press_path(Pixel p, std::initializer_list<Pixel> path) {
        host->add({Step::move(p.x, p.y), Step::idle(), Step::press(), Step::idle()});
        for (const Pixel& q : path) host->add({Step::move(q.x, q.y), Step::idle()});
        host->add({Step::release(), Step::idle()});
    }
    static Pixel shifted(Pixel p, int dx, int dy) {
        return {static_cast<int16_t>(p.x + dx), static_cast<int16_t>(p.y + dy)};
    }
    static WorldPoint world(Pixel p) { return world_of_device(p.x, p.y); }
};

// One handle of one kind.
struct HandleCase {
    size_t kind;
    size_t handle;
    WorldPoint at;
};

std::vector<HandleCase> handle_cases() {
    std::vector<HandleCase> out;
    for (const HandleKind& k : HANDLE_KINDS)
        for (size_t h = 0; h < k.handles.size(); ++h) out.push_back({k.kind, h, k.handles[h]});
    return out;
}

void PrintTo(const HandleCase& c, std::ostream* os) {
    *os << KINDS[c.kind].name << " handle " << c.handle;
}

class HandleTest : public HandleBase,
                   public ::testing::WithParamInterface<std::tuple<HandleCase, HandleSnap>> {
protected:
    // Selects the element by a click on its top (world x 0).
    void select_it() {
        const Pixel top = top_of_column();
        click({top.x, static_cast<int16_t>(top.y - 1)});
        run_menu_bar();
    }
};

// Each kind x each handle x each snap: the drag moves that point only and
// lands it (on a snap's target exactly); one undo step back and forth; a
// save stores the very records.
TEST_P(HandleTest, ADraggedHandleMovesItsPointOnly) {
    const auto& [hc, snap] = GetParam();
    const Records element = KINDS[hc.kind].records;
    const size_t h = hc.handle;
    {
        const test_support::TempDir dir("handles");
        test_support::open_named_figure("EDIT.fig", "SHAPES");
        detail_count = 0;
        editing_session.element_edit = ElementEditState{};
        editing_session.element_edit.grid = snap == HandleSnap::grid;
        editing_session.element_edit.point_snap = snap == HandleSnap::point;
        const Records before = join_records(element, OTHER);
        show(before);
        note_figure_saved();
        select_it();
        const WorldPoint at = hc.at;
        const Pixel p = test_support::device_of(at.x, at.y);
        ASSERT_EQ(test_support::pixel(p.x - 2, p.y - 2), pick_color) << "the handle is shown";
        // Towards OTHER's first vertex, ending 2 pixels from it; a circle
        // (which would grow out of the window) to a point nearer, with no
        // stored point in reach.
        const bool to_other = hc.kind != 2;
        const Pixel vertex =
            to_other ? test_support::device_of(0.35, -0.15) : test_support::device_of(0.2, -0.05);
        const Pixel to{static_cast<int16_t>(vertex.x + 2), static_cast<int16_t>(vertex.y - 1)};
        press_path(p, {shifted(p, 5, 0), shifted(to, -7, 3), to});
        run_menu_bar();
        WorldPoint t{};
        if (snap == HandleSnap::point && to_other) {
            t = {0.35f, -0.15f};  // OTHER's stored point, exactly
        } else {
            const WorldPoint a = world(p), b = world(to);
            t = {static_cast<float>(at.x) + (b.x - a.x), static_cast<float>(at.y) + (b.y - a.y)};
        }
        Records after = join_records(reshaped_by(element, hc.kind, h, t), OTHER);
        if (snap == HandleSnap::grid) {
            // The moved point lies on a dot; the rest as wanted.
            bool any_on_dot = false;
            const Records now = records();
            for (size_t i = 0; i < element.size(); ++i)
                any_on_dot =
                    any_on_dot || (!same({now[i]}, {element[i]}) && on_dot(now[i].x, now[i].y, 20));
            EXPECT_TRUE(any_on_dot || hc.kind == 2) << describe(records());
            after = records();
        }
        EXPECT_TRUE(same(records(), after))
            << describe(records()) << "\nwanted " << describe(after);
        EXPECT_FALSE(same(records(), before));
        const Records now = records();
        EXPECT_TRUE(same(Records(now.end() - 2, now.end()), OTHER)) << "only its own";
        keys({Step::key(dev::KEY_UNDO)});
        run_menu_bar();
        EXPECT_TRUE(same(records(), before)) << "undo: " << describe(records());
        EXPECT_FALSE(figure_has_unsaved_changes());
        keys({Step::key(dev::KEY_REDO)});
        run_menu_bar();
        EXPECT_TRUE(same(records(), after)) << "redo: " << describe(records());
        try {
            save_figure();
        } catch (const dev::ScriptExhausted&) {
            FAIL() << "the save waited: " << error_text;
        }
        close_figures_file();
        Records stored = first_record_of("EDIT.fig");
        stored.resize(after.size());
        EXPECT_TRUE(same(stored, after)) << "stored: " << describe(stored);
    }
}

INSTANTIATE_TEST_SUITE_P(KindsHandlesAndSnaps, HandleTest,
                         ::testing::Combine(::testing::ValuesIn(handle_cases()),
                                            ::testing::Values(HandleSnap::none, HandleSnap::grid,
                                                              HandleSnap::point)),
                         [](const auto& info) {
                             const HandleSnap s = std::get<1>(info.param);
                             const HandleCase& c = std::get<0>(info.param);
                             return std::string(KINDS[c.kind].name) + "_" +
                                    std::to_string(c.handle) + "_" +
                                    (s == HandleSnap::none   ? "no_snap"
                                     : s == HandleSnap::grid ? "grid"
                                                             : "point");
                         });

class HandleRulesTest : public HandleBase {};

// A press on a handle that goes less than 4 pixels is a click; a rectangle's
// shared corner moves both records that hold it (the outline stays closed),
// as does a closed triangle's; a circle grown out of the figure window is
// refused with a word.
TEST_F(HandleRulesTest, ThresholdClosedOutlineAndTheWindowsEdge) {
    const Records rectangle = KINDS[0].records;
    show(join_records(rectangle, OTHER));
    const Pixel top = top_of_column();
    click({top.x, static_cast<int16_t>(top.y - 1)});
    const Pixel corner = test_support::device_of(-0.2, 0.1);
    host->add({Step::move(corner.x, corner.y), Step::idle(), Step::press(), Step::idle(),
               Step::move(static_cast<int16_t>(corner.x + 3), static_cast<int16_t>(corner.y + 3)),
               Step::idle(), Step::release(), Step::idle()});
    run_menu_bar();
    EXPECT_TRUE(same(records(), join_records(rectangle, OTHER))) << "a click";
    host->add({Step::move(corner.x, corner.y), Step::idle(), Step::press(), Step::idle(),
               Step::move(static_cast<int16_t>(corner.x - 20), static_cast<int16_t>(corner.y - 10)),
               Step::idle(), Step::release(), Step::idle()});
    run_menu_bar();
    const Records r = records();
    EXPECT_EQ(+r[0].x, +r[4].x);
    EXPECT_EQ(+r[0].y, +r[4].y);
    EXPECT_LT(+r[0].x, -0.2f);
    EXPECT_EQ(+r[2].x, 0.2f) << "the opposite corner stays";
    EXPECT_EQ(+r[2].y, -0.1f);

    // A closed triangle: its first and last records share the vertex.
    detail_count = 0;
    editing_session.element_edit = ElementEditState{};
    const Records triangle{rec(DETAIL_MOVE, -0.1, 0.1), rec(DETAIL_DRAW, 0.1, 0.1),
                           rec(DETAIL_DRAW, 0.0, -0.1), rec(DETAIL_DRAW, -0.1, 0.1)};
    show(triangle);
    const Pixel ttop = top_of_column();
    click({ttop.x, static_cast<int16_t>(ttop.y - 1)});
    const Pixel shared = test_support::device_of(-0.1, 0.1);
    press_path(shared, {shifted(shared, -6, 0), shifted(shared, -12, -8)});
    run_menu_bar();
    const Records t = records();
    EXPECT_EQ(+t[0].x, +t[3].x) << describe(t);
    EXPECT_EQ(+t[0].y, +t[3].y);
    EXPECT_LT(+t[0].x, -0.1f);
    EXPECT_TRUE(same({t[1], t[2]}, {triangle[1], triangle[2]})) << "the other vertices stay";

    detail_count = 0;
    editing_session.element_edit = ElementEditState{};
    const Records circle = KINDS[2].records;
    show(circle);
    const Pixel ctop = top_of_column();
    click({ctop.x, static_cast<int16_t>(ctop.y - 1)});
    const Pixel rim = test_support::device_of(0.12, 0.0);
    const GWINDOW& g = gwindows[1];
    const Pixel far{static_cast<int16_t>(g.dev_right - 5), rim.y};
    host->add({Step::move(rim.x, rim.y), Step::idle(), Step::press(), Step::idle(),
               Step::move(static_cast<int16_t>(rim.x + 10), rim.y), Step::idle(),
               Step::move(far.x, far.y), Step::idle(), Step::release(), Step::idle()});
    test_support::answer_error(*host);
    run_menu_bar();
    EXPECT_TRUE(same(records(), circle)) << describe(records());
    EXPECT_STREQ(error_text,
                 "The point would take the element out of the figure window: not moved.");
    EXPECT_FALSE(undo_step()) << "no undo step";
}

}  // namespace

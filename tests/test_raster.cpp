// The raster device: every primitive is drawn into a real framebuffer and
// compared pixel for pixel with what it should be, over the whole screen, so
// that clipping overruns show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ellipse.h"
#include "raster.h"
#include "reference_ellipse.h"

namespace {

using dev::Raster;
using Pixel = std::pair<int, int>;  // x, y (device)
using PixelSet = std::set<Pixel>;

// Draws with the raster device and works out the same picture a second time by a slower, simpler
// rule, then compares the two. The common path is make_screen, then viewport, window and colour,
// then the primitive, and last lit_pixels for the shape or copy_pixels for exact palette indices.
// The expected side comes from reference_line, reference_border, reference_spans or plain loops
// testing a Box, whose inclusive corners stand for clip areas. Primitives take view coordinates
// while the references work in device coordinates, so tests add or subtract the viewport's corner
// in between. All drawing state lives in the Raster object, so a fresh one starts clean.
struct Box {
    int left, top, right, bottom;  // inclusive
    // The arguments are 64-bit so that points far off the screen are compared without wrapping. A
    // box whose left exceeds its right contains nothing, which clip_of relies on for viewports off
    // the screen.
    bool contains(int64_t x, int64_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// A failed mode is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the raster is handed back either way.
Raster make_screen(int16_t mode = 0x12) {
    Raster raster;
    EXPECT_TRUE(raster.set_mode(mode));
    return raster;
}

// Index 0 counts as unlit, so anything drawn in colour 0 is missing from the set, and differing
// colours are not told apart. Tests that care about colours use copy_pixels or pixel().
PixelSet lit_pixels(const Raster& raster) {
    PixelSet lit;
    const int width = raster.config().width;
    const auto pixels = raster.pixels();
    // The buffer is row by row without gaps: at a width of 640, index 641 is pixel (1, 1).
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != 0) lit.insert({int(i % width), int(i / width)});
    return lit;
}

// A real copy, so it keeps the picture while the raster is drawn on further.
std::vector<uint8_t> copy_pixels(const Raster& raster) {
    return {raster.pixels().begin(), raster.pixels().end()};
}

// The Bresenham line by its definition, one pixel at a time: step i of the
// major axis has the minor coordinate floor((2 i dn + dm) / (2 dm)); each
// pixel is kept when it lies in the clip box.
void reference_line(std::vector<uint8_t>& pixels, int pitch, Box clip, int64_t x0, int64_t y0,
                    int64_t x1, int64_t y1, uint8_t colour) {
    const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    // When dx equals dy either choice gives the same pixels, because the minor step then equals i.
    const bool x_major = dx >= dy;
    const int64_t dm = std::max(dx, dy), dn = std::min(dx, dy);
    // Both ends are included, so a line has dm + 1 pixels and a line of length zero has one.
    for (int64_t i = 0; i <= dm; ++i) {
        // The test for dm == 0 avoids dividing by zero for a single point. For an end offset of
        // (7, 3), dm is 7 and dn is 3, and the minor steps for i = 0 to 7 are 0, 0, 1, 1, 2, 2, 3,
        // 3. An exact half rounds away from the start, so drawing from the other end may choose
        // different pixels.
        const int64_t minor = dm == 0 ? 0 : (2 * i * dn + dm) / (2 * dm);
        const int64_t x = x0 + sx * (x_major ? i : minor);
        const int64_t y = y0 + sy * (x_major ? minor : i);
        // The clip test comes before the index is formed; as long as the clip box lies on the
        // screen, the index stays inside the buffer.
        if (clip.contains(x, y)) pixels[static_cast<size_t>(y * pitch + x)] = colour;
    }
}

// ---- modes, palette, colours ------------------------------------------------

TEST(RasterModes, GeometryOfEachMode) {
    struct Row {
        int16_t mode, width, height, colours, columns, rows, cell_w, cell_h;
    };
    // Rows and columns follow from the cell size: 480 / 16 = 30 rows, 350 / 14 = 25 and 640 / 8 =
    // 80 columns.
    const Row rows[] = {
        {0x12, 640, 480, 16, 80, 30, 8, 16}, {0x10, 640, 350, 16, 80, 25, 8, 14},
        {0x0E, 640, 200, 16, 80, 25, 8, 8},  {0x0D, 320, 200, 16, 40, 25, 8, 8},
        {4, 320, 200, 4, 40, 25, 8, 8},      {6, 640, 200, 2, 80, 25, 8, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        dev::VideoConfig c = dev::mode_geometry(row.mode);
        EXPECT_EQ(c.mode, row.mode);
        EXPECT_EQ(c.width, row.width);
        EXPECT_EQ(c.height, row.height);
        EXPECT_EQ(c.colours, row.colours);
        EXPECT_EQ(c.text_columns, row.columns);
        EXPECT_EQ(c.text_rows, row.rows);
        EXPECT_EQ(c.cell_width, row.cell_w);
        EXPECT_EQ(c.cell_height, row.cell_h);

        Raster raster;
        // An ASSERT, because the checks below make no sense on a raster without its mode.
        ASSERT_TRUE(raster.set_mode(row.mode));
        // One byte per pixel in every mode, also in those with 2 or 4 colours.
        EXPECT_EQ(raster.pixels().size(), size_t(row.width) * row.height);
        // Setting a mode selects its highest colour for drawing and text, and 0 as background.
        EXPECT_EQ(raster.get_color(), row.colours - 1);
        EXPECT_EQ(raster.get_text_color(), row.colours - 1);
        EXPECT_EQ(raster.get_bk_color(), 0);
        EXPECT_TRUE(raster.dirty());
        EXPECT_TRUE(lit_pixels(raster).empty());
        // Starts from 0, a value the text position never has here, so an output left unwritten
        // would be noticed.
        int16_t text_row = 0, text_column = 0;
        raster.get_text_position(text_row, text_column);
        EXPECT_EQ(text_row, 1);
        EXPECT_EQ(text_column, 1);
        int vx = 0, vy = 0;
        // Both halves round upwards, as floor(v + 0.5) does: 2.5 gives 3 and -2.5 gives -2.
        // Rounding away from zero would give -3.
        raster.window_to_view(2.5, -2.5, vx, vy);  // no window: identity, rounded
        EXPECT_EQ(vx, 3);
        EXPECT_EQ(vy, -2);
    }
    // A mode not in the table is reported by geometry with mode 0 and by set_mode returning false.
    for (int16_t unknown : {1, 3, 0x13, -1, 0x11}) {
        EXPECT_EQ(dev::mode_geometry(unknown).mode, 0) << unknown;
        Raster raster;
        EXPECT_FALSE(raster.set_mode(unknown)) << unknown;
    }
}

// Palette entries are 0xRRGGBB values looked up by mode and index.
TEST(RasterModes, Palettes) {
    // Index 6 breaks the regular pattern of the table: it is 0xAA5500, a brown, where red plus
    // green at the same strength would be 0xAAAA00.
    const uint32_t standard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int16_t mode : {0x12, 0x10, 0x0E, 0x0D})
        for (int i = 0; i < 16; ++i) EXPECT_EQ(dev::palette_rgb(mode, uint8_t(i)), standard[i]);
    const uint32_t four[4] = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dev::palette_rgb(4, uint8_t(i)), four[i]);
    EXPECT_EQ(dev::palette_rgb(6, 0), 0x000000u);
    EXPECT_EQ(dev::palette_rgb(6, 1), 0xFFFFFFu);
}

TEST(RasterColours, SetColorReturnsPreviousAndLimits) {
    // index is what is asked for, selected what the raster should then hold.
    struct Case {
        int16_t mode, index, selected;
    };
    // Any index outside the mode's range, negative ones included, selects the highest colour: -1
    // in mode 0x12 gives 15, and 4 in mode 4 gives 3.
    const Case cases[] = {
        {0x12, 4, 4},    {0x12, 0, 0}, {0x12, 15, 15}, {0x12, -1, 15}, {0x12, 16, 15},
        {0x12, 200, 15}, {4, 2, 2},    {4, 3, 3},      {4, 4, 3},      {4, -1, 3},
        {6, 1, 1},       {6, 2, 1},    {6, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " index " << c.index);
        Raster raster = make_screen(c.mode);
        // A new raster still holds its default colour, which is what the first call returns.
        EXPECT_EQ(raster.set_color(0), raster.config().colours - 1);
        EXPECT_EQ(raster.set_color(c.index), 0);
        EXPECT_EQ(raster.get_color(), c.selected);
        // Reads the selection a second way, through the returned previous colour. This leaves
        // colour 0 selected, so the index has to be set again before drawing.
        EXPECT_EQ(raster.set_color(0), c.selected);
        raster.set_color(c.index);
        raster.move_to(5, 5);
        // A line to its own starting point draws one pixel.
        raster.line_to(5, 5);
        EXPECT_EQ(raster.pixel(5, 5), c.selected);  // pixels store the palette index
    }
}

// ---- lines ------------------------------------------------------------------

TEST(RasterLines, AllOctantsMatchTheDefinition) {
    // A full turn in steps through flat, shallow, diagonal and steep slopes at a reach of 40
    // pixels, then a single point and a short uneven slope.
    const Pixel ends[] = {{40, 0},   {40, 15},  {40, 40},  {15, 40},   {0, 40},    {-15, 40},
                          {-40, 40}, {-40, 15}, {-40, 0},  {-40, -15}, {-40, -40}, {-15, -40},
                          {0, -40},  {15, -40}, {40, -40}, {40, -15},  {0, 0},     {7, 3}};
    for (auto [ex, ey] : ends) {
        SCOPED_TRACE(testing::Message() << "end offset " << ex << "," << ey);
        Raster raster = make_screen();
        raster.set_color(9);
        raster.move_to(100, 100);
        raster.line_to(int16_t(100 + ex), int16_t(100 + ey));
        std::vector<uint8_t> expected(raster.pixels().size(), 0);
        // The clip box is the whole screen and the lines stay well inside it, so this compares
        // stepping and rounding alone.
        reference_line(expected, 640, {0, 0, 639, 479}, 100, 100, 100 + ex, 100 + ey, 9);
        EXPECT_EQ(copy_pixels(raster), expected);
        EXPECT_EQ(raster.pixel(100, 100), 9);
        EXPECT_EQ(raster.pixel(100 + ex, 100 + ey), 9);
        // One pixel for every step along the longer axis plus the starting one: an offset of (7,
        // 3) gives 8.
        EXPECT_EQ(lit_pixels(raster).size(), size_t(std::max(std::abs(ex), std::abs(ey)) + 1));
        // Every pixel is the one nearest to the ideal line along the minor axis.
        for (auto [x, y] : lit_pixels(raster)) {
            // Measures the distance along the minor axis. The replacement of ex by 1 matters for
            // the single point, where x - 100 is 0 anyway; in the other branch ey cannot be 0, as
            // it is the larger of the two.
            double ideal = std::abs(ex) >= std::abs(ey)
                               ? 100 + double(x - 100) * ey / (ex == 0 ? 1 : ex) - y
                               : 100 + double(y - 100) * ex / ey - x;
            // The limit is inclusive because ties occur: at a slope of 15 in 40, step 4 falls on
            // 1.5 exactly.
            EXPECT_LE(std::abs(ideal), 0.5) << x << "," << y;
        }
    }
}

// line_to leaves the current point at its end, so the second call continues from view (10, 0)
// without a move_to.
TEST(RasterLines, CurrentPointAndViewCoordinates) {
    Raster raster = make_screen();
    raster.set_viewport(100, 50, 199, 149);
    raster.move_to(0, 0);
    raster.line_to(10, 0);
    raster.line_to(10, 5);
    PixelSet expected;
    for (int x = 0; x <= 10; ++x) expected.insert({100 + x, 50});
    // Starts again at the corner (110, 50), which both lines draw; the set keeps it once.
    for (int y = 0; y <= 5; ++y) expected.insert({110, 50 + y});
    EXPECT_EQ(lit_pixels(raster), expected);
}

// Lines through a viewport, one at a time, against the per-pixel clipped
// reference over the whole screen.
void expect_clipped_lines_match(Box viewport, const std::vector<std::array<int, 4>>& lines) {
    Raster raster = make_screen();
    raster.set_viewport(int16_t(viewport.left), int16_t(viewport.top), int16_t(viewport.right),
                        int16_t(viewport.bottom));
    // Builds up line by line like the raster does, so each comparison also checks that earlier
    // lines were not damaged.
    std::vector<uint8_t> expected(raster.pixels().size(), 0);
    int n = 0;
    for (const auto& l : lines) {
        // Runs through 1 to 15 and never gives 0, which could not be told from an empty screen.
        uint8_t colour = uint8_t(1 + n++ % 15);
        raster.set_color(colour);
        raster.move_to(int16_t(l[0]), int16_t(l[1]));
        raster.line_to(int16_t(l[2]), int16_t(l[3]));
        // The reference works in device coordinates, so the viewport's corner is added. The sums
        // may leave the 16-bit range, which its 64-bit parameters allow.
        reference_line(expected, 640, viewport, l[0] + viewport.left, l[1] + viewport.top,
                       l[2] + viewport.left, l[3] + viewport.top, colour);
        // Stops at the first bad line and names it; the pictures stay different from there on, so
        // every later line would be blamed too.
        if (copy_pixels(raster) != expected) {
            ADD_FAILURE() << "line " << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3];
            return;
        }
    }
}

TEST(RasterLines, ClippedAtEveryViewportEdge) {
    const Box viewport{100, 80, 300, 200};  // view size 201 x 121
    // Lines across each edge, nearly vertical and nearly flat ones, diagonals through the corners,
    // ends exactly on a corner, lines just outside each edge, and spans of 64000 pixels, a
    // difference that no longer fits in 16 bits.
    std::vector<std::array<int, 4>> lines = {
        {-50, 60, 100, 60},
        {100, 60, 250, 61},
        {100, -30, 101, 60},
        {100, 60, 99, 150},
        {-50, -40, 250, 160},
        {250, -40, -50, 160},
        {-32000, 60, 32000, 60},
        {100, -32000, 100, 32000},
        {-32000, -32000, 32000, 32000},
        {32000, -32000, -32000, 32000},
        {0, 0, 32000, 1},
        {0, 0, 1, 32000},
        {200, 120, -32000, -119},
        {200, 120, 32000, 32000},
        {-1, -1, 201, 121},
        {-32000, 0, 32000, 120},
        {0, -32000, 200, 32000},
        {-31000, 17, 31000, 100},
        {205, 0, 205, 120},
        {-5, 0, -5, 120},
        {0, 125, 200, 125},
        {0, -3, 200, -3},
        {-300, -100, -10, -5},
        {200, 0, 0, 120},
    };
    // The fixed seed makes failures repeatable with one standard library; the distributions may
    // give other numbers in another.
    std::mt19937 rng(20240611);
    // The near ranges reach beyond the 201 x 121 view by 150 columns and 120 rows on either side,
    // so many lines cross one or two edges.
    std::uniform_int_distribution<int> far(-32000, 32000), near_x(-150, 350), near_y(-120, 240);
    for (int i = 0; i < 150; ++i) lines.push_back({far(rng), far(rng), far(rng), far(rng)});
    for (int i = 0; i < 300; ++i)
        lines.push_back({near_x(rng), near_y(rng), near_x(rng), near_y(rng)});
    for (int i = 0; i < 150; ++i)  // one end near, one far
        lines.push_back({near_x(rng), near_y(rng), far(rng), far(rng)});
    // Coordinates are view ones, so with the second box the same numbers describe lines shifted by
    // (-100, -80) on the device.
    expect_clipped_lines_match(viewport, lines);
    // The same lines clipped by the screen edges only.
    expect_clipped_lines_match({0, 0, 639, 479}, lines);
}

// Every short line starting around a small viewport, in every direction and
// slope: the clip bounds fall on every kind of step, ties included.
TEST(RasterLines, ShortLinesAroundEveryEdge) {
    const Box viewport{100, 100, 111, 107};
    // Starts lie at device x 96 to 115 and y 96 to 111, and lines reach 6 pixels further, so 90 to
    // 121 by 90 to 117 is the most they can touch.
    const Box region{88, 88, 124, 120};  // the viewport and all the lines can reach
    Raster raster = make_screen();
    raster.set_viewport(100, 100, 111, 107);
    std::vector<uint8_t> expected(raster.pixels().size(), 0);
    uint8_t colour = 1;
    // 16 rows and 20 columns of starting points times 13 x 13 end offsets make 54080 lines, offset
    // (0, 0) included.
    for (int y0 = -4; y0 <= 11; ++y0)
        for (int x0 = -4; x0 <= 15; ++x0)
            for (int ey = -6; ey <= 6; ++ey)
                for (int ex = -6; ex <= 6; ++ex) {
                    // Cycles through 1 to 15: after 15 comes 15 % 15 + 1 = 1. Neighbouring lines
                    // thus differ in colour and an unpainted or misplaced pixel shows.
                    colour = uint8_t(colour % 15 + 1);
                    raster.set_color(colour);
                    raster.move_to(int16_t(x0), int16_t(y0));
                    raster.line_to(int16_t(x0 + ex), int16_t(y0 + ey));
                    reference_line(expected, 640, viewport, 100 + x0, 100 + y0, 100 + x0 + ex,
                                   100 + y0 + ey, colour);
                    for (int y = region.top; y <= region.bottom; ++y) {
                        const size_t at = size_t(y) * 640 + region.left;
                        if (std::memcmp(raster.pixels().data() + at, expected.data() + at,
                                        size_t(region.right - region.left + 1)) != 0) {
                            // FAIL leaves the test at once, so the first bad line is the one
                            // reported.
                            FAIL() << "line " << x0 << "," << y0 << " -> " << x0 + ex << ","
                                   << y0 + ey << " on row " << y;
                        }
                    }
                }
    // The loop looked at the region alone; this catches pixels written anywhere else on the
    // screen.
    EXPECT_EQ(copy_pixels(raster), expected);
}

// The diagonal passes through view (0, 0), so the one-pixel viewport should show exactly that
// point, at device (10, 10).
TEST(RasterLines, ViewportOffScreenOrOnePixel) {
    Raster raster = make_screen();
    raster.set_viewport(10, 10, 10, 10);
    raster.move_to(-32000, -32000);
    raster.line_to(32000, 32000);
    EXPECT_EQ(lit_pixels(raster), (PixelSet{{10, 10}}));
    raster.set_viewport(700, 500, 800, 600);  // nothing of it on the screen
    // Reset after the viewport change, so that a flag set below can come from the line alone.
    raster.clear_dirty();
    raster.move_to(0, 0);
    raster.line_to(50, 50);
    EXPECT_FALSE(raster.dirty());
    // The single pixel is the one from the first viewport; nothing was erased either.
    EXPECT_EQ(lit_pixels(raster).size(), 1u);
}

// ---- rectangles ---------------------------------------------------------------

TEST(RasterRectangles, BorderAndFillClippedToTheViewport) {
    struct Case {
        int16_t kind, x1, y1, x2, y2;
    };
    const Box viewport{50, 40, 149, 119};
    // Corners come in both orders, partly and wholly beyond the viewport, as one point, as a flat
    // row and at nearly the full 16-bit range.
    const Case cases[] = {
        {dev::RECT_BORDER, 10, 10, 30, 20},
        {dev::RECT_BORDER, 30, 20, 10, 10},
        {dev::RECT_FILL, 10, 10, 30, 20},
        {dev::RECT_FILL, 30, 10, 10, 20},
        {dev::RECT_BORDER, -20, -20, 120, 30},
        {dev::RECT_FILL, 90, 70, 200, 200},
        {dev::RECT_BORDER, 5, 5, 5, 5},
        {dev::RECT_BORDER, 5, 5, 9, 5},
        {dev::RECT_FILL, -32000, -32000, 32000, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kind << ": " << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        Raster raster = make_screen();
        raster.set_viewport(50, 40, 149, 119);
        raster.set_color(3);
        raster.rectangle(c.kind, c.x1, c.y1, c.x2, c.y2);
        PixelSet expected;
        // Corners are put in order and moved to device coordinates in int, so -32000 and 32000
        // cannot overflow.
        int left = std::min(c.x1, c.x2) + 50, right = std::max(c.x1, c.x2) + 50;
        int top = std::min(c.y1, c.y2) + 40, bottom = std::max(c.y1, c.y2) + 40;
        // Cut to the screen first, since the last case would otherwise walk 64001 x 64001 points.
        for (int y = std::max(top, 0); y <= std::min(bottom, 479); ++y)
            for (int x = std::max(left, 0); x <= std::min(right, 639); ++x) {
                // Edges are those of the rectangle asked for, not of its clipped part. The border
                // from (-20, -20) to (120, 30) therefore shows its bottom row, device y 70, and no
                // line along the viewport's rim.
                bool edge = x == left || x == right || y == top || y == bottom;
                if ((c.kind == dev::RECT_FILL || edge) && viewport.contains(x, y))
                    expected.insert({x, y});
            }
        EXPECT_EQ(lit_pixels(raster), expected);
        // The set holds no colours, so the colour is checked separately.
        for (auto [x, y] : lit_pixels(raster)) EXPECT_EQ(raster.pixel(x, y), 3);
    }
}

// ---- ellipses -------------------------------------------------------------------

PixelSet ellipse_pixels(int x1, int y1, int x2, int y2, int16_t mode = 0x12) {
    // A new raster for every call, so the result holds this one ellipse and nothing drawn earlier.
    Raster raster = make_screen(mode);
    raster.ellipse(dev::RECT_BORDER, x1, y1, x2, y2);  // no window: view = window coordinates
    return lit_pixels(raster);
}

// Flood fill from one pixel: the set is connected when the fill reaches all of it. An empty set
// counts as connected, so callers check separately that something was drawn.
bool eight_connected(const PixelSet& pixels) {
    if (pixels.empty()) return true;
    PixelSet seen{*pixels.begin()};
    std::vector<Pixel> todo{*pixels.begin()};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        // insert() reports whether a neighbour is new, so a pixel is queued once and the loop
        // ends. The offset (0, 0) finds the pixel itself, which has been seen already.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (pixels.count({x + dx, y + dy}) && seen.insert({x + dx, y + dy}).second)
                    todo.push_back({x + dx, y + dy});
    }
    return seen.size() == pixels.size();
}

TEST(RasterEllipses, InscribedSymmetricAndConnectedForEvenAndOddSizes) {
    // w and h are pixel counts, which is why right and bottom subtract 1. Size 2 is the smallest
    // with two distinct columns and rows; flat boxes have a test of their own.
    for (int w = 2; w <= 26; ++w)
        for (int h = 2; h <= 26; ++h) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            const int left = 100, top = 100, right = left + w - 1, bottom = top + h - 1;
            // The smaller mode holds the largest box and makes the 625 screens quicker to scan.
            PixelSet pixels = ellipse_pixels(left, top, right, bottom, 0x0D);  // 320 x 200
            ASSERT_FALSE(pixels.empty());
            bool on_left = false, on_right = false, on_top = false, on_bottom = false;
            for (auto [x, y] : pixels) {
                ASSERT_TRUE((Box{left, top, right, bottom}.contains(x, y))) << x << "," << y;
                // Collected over all pixels: an ellipse that is inscribed touches all four sides
                // of its box, besides staying inside it.
                on_left |= x == left;
                on_right |= x == right;
                on_top |= y == top;
                on_bottom |= y == bottom;
                // left + right - x swaps the two sides: in a box from 100 to 102, x = 100 becomes
                // 102 and 101 stays. It works for even widths too, where no pixel lies on the
                // axis.
                EXPECT_TRUE(pixels.count({left + right - x, y})) << "x mirror " << x << "," << y;
                EXPECT_TRUE(pixels.count({x, top + bottom - y})) << "y mirror " << x << "," << y;
            }
            EXPECT_TRUE(on_left && on_right && on_top && on_bottom);
            EXPECT_TRUE(eight_connected(pixels));
        }
}

TEST(RasterEllipses, CircleLiesOnItsRadius) {
    for (int r : {5, 10, 37, 150}) {
        SCOPED_TRACE(r);
        // The box spans 2r + 1 pixels, so the centre is exactly pixel (320, 240).
        PixelSet pixels = ellipse_pixels(320 - r, 240 - r, 320 + r, 240 + r);
        for (auto [x, y] : pixels) EXPECT_LT(std::abs(std::hypot(x - 320, y - 240) - r), 1.0);
        // A circle whose pixels may touch at corners needs about 4 * 1.41 * r of them. For r = 10
        // the bound is 52, so a missing stretch would fall below it.
        EXPECT_GT(pixels.size(), size_t(4 * r * 1.41 - 4));  // closed, no gaps
    }
}

// The boxes are given with their corners reversed, so ordering them is checked along with the flat
// shapes.
TEST(RasterEllipses, FlatRectanglesDrawALineOrAPoint) {
    PixelSet vertical, horizontal;
    for (int y = 10; y <= 20; ++y) vertical.insert({50, y});
    for (int x = 10; x <= 20; ++x) horizontal.insert({x, 50});
    EXPECT_EQ(ellipse_pixels(50, 20, 50, 10), vertical);
    EXPECT_EQ(ellipse_pixels(20, 50, 10, 50), horizontal);
    EXPECT_EQ(ellipse_pixels(7, 8, 7, 8), (PixelSet{{7, 8}}));
}

TEST(RasterEllipses, WindowCoordinatesViewportAndClipping) {
    Raster raster = make_screen();
    raster.set_viewport(100, 100, 299, 199);                 // 200 x 100
    raster.set_window(1, -1.0, -1.0, 1.0, 1.0);              // y up
    raster.ellipse(dev::RECT_BORDER, -0.5, 1.0, 0.5, -1.0);  // view x 49.75..149.25, y 0..99
    PixelSet pixels = lit_pixels(raster);
    // Rounding 49.75 and 149.25 gives view columns 50 and 149, device 150 and 249. The second
    // raster draws that box with neither window nor viewport, so any difference comes from the
    // mapping.
    EXPECT_EQ(pixels, [] {
        Raster plain = make_screen();
        plain.ellipse(dev::RECT_BORDER, 150, 100, 249, 199);
        return lit_pixels(plain);
    }());
    // Clipped to the viewport: an ellipse bigger than it leaves nothing outside.
    raster.set_viewport(150, 120, 249, 179);
    // The first ellipse is still on the screen in the default colour; colour 2 tells the second
    // one apart from it.
    raster.set_color(2);
    raster.ellipse(dev::RECT_BORDER, -1.2, 1.5, 1.2, -1.5);
    int drawn = 0;
    for (auto [x, y] : lit_pixels(raster)) {
        // Pixels of the first ellipse may lie outside the smaller viewport and are not judged.
        if (raster.pixel(x, y) != 2) continue;
        ++drawn;
        EXPECT_TRUE(Box({150, 120, 249, 179}).contains(x, y)) << x << "," << y;
    }
    // Without this the loop would also pass if nothing had been drawn.
    EXPECT_GT(drawn, 10);
}

// ---- ellipses of any size ------------------------------------------------------------

using Pixel64 = std::pair<int64_t, int64_t>;

// The rectangle includes all four of its sides, like Box.
bool inside(const dev::PixelRect& r, int64_t x, int64_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

std::set<Pixel64> reference_border(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                   dev::PixelRect clip) {
    std::set<Pixel64> out;
    // Walks the entire rim and filters afterwards, so its time grows with the ellipse while the
    // set holds no more than the clip allows.
    test_support::zingl_ellipse(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
        if (inside(clip, x, y)) out.insert({x, y});
    });
    return out;
}

// Each row's run from its leftmost to its rightmost border pixel, cut to clip.
std::map<int64_t, std::pair<int64_t, int64_t>> reference_spans(int64_t x0, int64_t y0, int64_t x1,
                                                               int64_t y1, dev::PixelRect clip) {
    // First the full run of each row, then the cut, in two separate maps. The order matters: for
    // border pixels at x = 0 and 100 and a clip of 40 to 60, the row is filled from 40 to 60
    // although no border pixel lies in the clip.
    std::map<int64_t, std::pair<int64_t, int64_t>> rows;
    test_support::zingl_ellipse(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
        // Rows can be dropped at once, since they do not influence each other; columns outside the
        // clip still set the ends of the run.
        if (y < clip.top || y > clip.bottom) return;
        // The first pixel of a row opens a run of one, which the next two lines widen.
        auto [it, fresh] = rows.try_emplace(y, x, x);
        it->second.first = std::min(it->second.first, x);
        it->second.second = std::max(it->second.second, x);
    });
    std::map<int64_t, std::pair<int64_t, int64_t>> cut;
    for (auto [y, span] : rows) {
        const int64_t l = std::max(span.first, clip.left), r = std::min(span.second, clip.right);
        // A run wholly left or right of the clip comes out with l > r and leaves no entry for its
        // row.
        if (l <= r) cut[y] = {l, r};
    }
    return cut;
}

std::set<Pixel64> clipped_border(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                 dev::PixelRect clip) {
    std::set<Pixel64> out;
    // The check sits in the callback because the code under test has to do the clipping itself;
    // filtering here would hide a pixel reported outside. Repeated pixels are merged by the set.
    dev::ellipse_border(x0, y0, x1, y1, clip, [&](int64_t x, int64_t y) {
        EXPECT_TRUE(inside(clip, x, y)) << x << "," << y;
        out.insert({x, y});
    });
    return out;
}

struct EllipseCase {
    int64_t x0, y0, x1, y1;
    dev::PixelRect clip;
};

// Boxes of every shape (odd and even sides, flat, thin, up to 2^17 pixels)
// with clip rectangles on their rim, inside, outside and around them.
std::vector<EllipseCase> ellipse_cases() {
    // Hand-picked boxes for the shapes random ones seldom hit: sides of 2 pixels, very flat and
    // very thin ellipses, and clips wholly inside or outside the rim.
    std::vector<EllipseCase> cases = {
        {0, 0, 10, 10, {-5, -5, 20, 20}},
        {0, 0, 1, 1, {0, 0, 1, 1}},
        {0, 0, 1, 40, {-1, -1, 3, 50}},
        {0, 0, 40, 1, {-1, -1, 50, 3}},
        {0, 0, 2, 300, {0, 100, 5, 200}},
        {0, 0, 300, 2, {100, 0, 200, 5}},
        {0, 0, 3000, 7, {1400, -3, 1600, 10}},
        {0, 0, 7, 3000, {-3, 1400, 10, 1600}},
        {0, 0, 9, 4, {0, 0, 9, 4}},
        {-100, -100, 100, 100, {0, 0, 639, 479}},
        {0, 0, 100000, 100001, {0, 49000, 30, 51000}},
        {0, 0, 100001, 100000, {49000, 99990, 51000, 100010}},
        {0, 0, 100000, 60000, {14000, 8000, 15000, 9000}},
        {0, 0, 100000, 60000, {-10, -10, 100010, 60010}},
        {0, 0, 100000, 60000, {40000, 20000, 60000, 40000}},  // inside: nothing
        {0, 0, 100000, 60000, {200000, 0, 200100, 100}},      // outside: nothing
    };
    // A fixed seed, so both tests that call this function work on the same list.
    std::mt19937_64 rng(20261220);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < 300; ++n) {
        // The exponent is uniform, not the size, so small and large ellipses are equally common: 0
        // gives 1, 0.5 gives 362 and values near 1 approach 131072.
        const int64_t a = int64_t(std::exp2(unit(rng) * 17)),
                      b = int64_t(std::exp2(unit(rng) * 17));
        const int64_t x0 = int64_t(unit(rng) * 2000) - 1000, y0 = int64_t(unit(rng) * 2000) - 1000;
        // A point of the rim, and a clip rectangle of random size about it.
        const double t = unit(rng) * 2 * M_PI;
        // The angle t picks a point of the rim: at t = 0 it is x0 + a, the right end. A shift of
        // -20 to 19 pixels then moves it slightly off, so clips also miss the rim narrowly.
        const int64_t px = x0 + int64_t(a / 2.0 * (1 + std::cos(t))) + int64_t(unit(rng) * 40) - 20;
        const int64_t py = y0 + int64_t(b / 2.0 * (1 + std::sin(t))) + int64_t(unit(rng) * 40) - 20;
        const int64_t w = 1 + int64_t(unit(rng) * 640), h = 1 + int64_t(unit(rng) * 480);
        // The point taken from w is less than w, so px always lies between left and left + w - 1
        // and the clip covers the point.
        const int64_t left = px - int64_t(unit(rng) * double(w));
        const int64_t top = py - int64_t(unit(rng) * double(h));
        // x0 + a is the last column, so the box is a + 1 pixels wide.
        cases.push_back({x0, y0, x0 + a, y0 + b, {left, top, left + w - 1, top + h - 1}});
    }
    return cases;
}

TEST(RasterEllipses, ClippedWalkGivesThePixelsOfTheWholeWalk) {
    // The clipped walk may skip the parts of the rim it does not need; the reference visits them
    // all, so a wrong starting state after a skip shows as differing pixels.
    for (const EllipseCase& c : ellipse_cases()) {
        SCOPED_TRACE(testing::Message() << "box " << c.x0 << "," << c.y0 << " " << c.x1 << ","
                                        << c.y1 << " clip " << c.clip.left << "," << c.clip.top
                                        << " " << c.clip.right << "," << c.clip.bottom);
        ASSERT_EQ(clipped_border(c.x0, c.y0, c.x1, c.y1, c.clip),
                  reference_border(c.x0, c.y0, c.x1, c.y1, c.clip));
        // Corners in the other order give the same pixels.
        ASSERT_EQ(clipped_border(c.x1, c.y1, c.x0, c.y0, c.clip),
                  reference_border(c.x0, c.y0, c.x1, c.y1, c.clip));
    }
}

TEST(RasterEllipses, FilledRowsRunBetweenTheBorderPixels) {
    for (const EllipseCase& c : ellipse_cases()) {
        SCOPED_TRACE(testing::Message() << "box " << c.x0 << "," << c.y0 << " " << c.x1 << ","
                                        << c.y1 << " clip " << c.clip.left << "," << c.clip.top);
        std::map<int64_t, std::pair<int64_t, int64_t>> spans;
        dev::ellipse_spans(c.x0, c.y0, c.x1, c.y1, c.clip, [&](int64_t y, int64_t l, int64_t r) {
            // A row met by both halves (the middle row) comes twice, alike.
            const auto [it, fresh] = spans.try_emplace(y, l, r);
            // A repeated row is accepted if it brings the same run; the map alone would silently
            // keep the first one.
            EXPECT_TRUE(fresh || it->second == (std::pair{l, r})) << y;
        });
        ASSERT_EQ(spans, reference_spans(c.x0, c.y0, c.x1, c.y1, c.clip));
    }
    // Through the raster: a filled circle, clipped to the viewport.
    Raster raster = make_screen();
    raster.set_viewport(100, 100, 199, 149);
    raster.ellipse(dev::RECT_FILL, -20, -20, 80, 80);
    PixelSet expected;
    // The reference is worked out in view coordinates with the 100 x 50 view as clip, then moved
    // by the viewport's corner.
    for (auto [y, span] : reference_spans(-20, -20, 80, 80, {0, 0, 99, 49}))
        for (int64_t x = span.first; x <= span.second; ++x)
            expected.insert({int(x) + 100, int(y) + 100});
    EXPECT_EQ(lit_pixels(raster), expected);
}

// A circle whose rim crosses the screen, its centre far away: the pixels of
// the whole walk (radius 10^7), or (radius near 2^30, too long to walk) a
// connected chain of pixels on the circle from one edge of the screen to
// the other.
TEST(RasterEllipses, HugeCirclesAreDrawnWhereTheyCrossTheScreen) {
    const dev::PixelRect screen{0, 0, 639, 479};
    for (int64_t r : {int64_t{10'000'000}, int64_t{3'000'000}}) {
        SCOPED_TRACE(r);
        // A 3-4-5 triangle puts (300, 200) exactly on the rim: for r = 10000000 the centre is
        // (6000300, -7999800), which is 6000000 and 8000000 away. Both radii divide by 5, so
        // nothing is lost.
        const int64_t cx = 300 + r / 5 * 3, cy = 200 - r / 5 * 4;  // the rim through (300, 200)
        Raster raster = make_screen();
        raster.ellipse(dev::RECT_BORDER, double(cx - r), double(cy - r), double(cx + r),
                       double(cy + r));
        PixelSet expected;
        for (auto [x, y] : reference_border(cx - r, cy - r, cx + r, cy + r, screen))
            expected.insert({int(x), int(y)});
        // Makes sure the comparison is not between two empty sets.
        ASSERT_GT(expected.size(), 400u);
        EXPECT_EQ(lit_pixels(raster), expected);
    }
    // Here the reference walk would take too long, so properties are checked instead: connected,
    // on the circle, and crossing the whole screen.
    for (int64_t r : {int64_t{1} << 29, (int64_t{1} << 30) - 1000}) {
        SCOPED_TRACE(r);
        // r / 5 drops a remainder, so the rim passes within a few pixels of (320, 240) and not
        // exactly through it. With the centre far to the lower right, it runs from lower left to
        // upper right.
        const int64_t cx = 320 + r / 5 * 3, cy = 240 + r / 5 * 4;
        Raster raster = make_screen();
        raster.ellipse(dev::RECT_BORDER, double(cx - r), double(cy - r), double(cx + r),
                       double(cy + r));
        const PixelSet lit = lit_pixels(raster);
        // Rules out an empty or short chain, which the checks for connection and distance would
        // accept.
        ASSERT_GT(lit.size(), 480u);
        EXPECT_TRUE(eight_connected(lit));
        bool lower_left = false, upper_right = false;  // it runs from corner to corner
        for (auto [x, y] : lit) {
            // The difference between a pixel's distance to the centre and the radius, which stays
            // below one pixel even at a radius near 2^30.
            const double d = std::hypot(double(x - cx), double(y - cy)) - double(r);
            EXPECT_LT(std::abs(d), 1.0) << x << "," << y;
            lower_left |= x == 0 || y == 479;
            upper_right |= x == 639 || y == 0;
        }
        // Together with the connection this shows a chain with no break from one side to the
        // other.
        EXPECT_TRUE(lower_left && upper_right);
    }
    // Beyond 2^31 pixels a box is not drawn at all, rather than drawn moved.
    Raster raster = make_screen();
    raster.ellipse(dev::RECT_BORDER, 320, -1.0, 320 + 2 * 2.2e9, 4.4e9);
    raster.arc(320, -1.0, 320 + 2 * 2.2e9, 4.4e9, 0, 0, 1e10, 0);
    EXPECT_TRUE(lit_pixels(raster).empty());
}

// ---- arcs --------------------------------------------------------------------------

struct ArcCase {
    const char* name;
    double sx, sy, ex, ey;            // view coordinates (no window)
    // A plain function pointer, so the table can hold lambdas without captures. The test passes y
    // already flipped, so dy_up is positive above the centre.
    bool (*keep)(int dx, int dy_up);  // from the centre, y up
};

PixelSet arc_pixels(int16_t invert_or_none, double x1, double y1, double x2, double y2, double sx,
                    double sy, double ex, double ey) {
    Raster raster = make_screen();
    // A negative first argument sets no window at all; 0 and 1 set one over the full screen with
    // that invert flag.
    if (invert_or_none >= 0) raster.set_window(invert_or_none, 0, 0, 639, 479);
    raster.arc(x1, y1, x2, y2, sx, sy, ex, ey);
    return lit_pixels(raster);
}

TEST(RasterArcs, QuarterArcsGoCounterClockwiseOnTheScreen) {
    // Circle in (100,100)-(140,140), centre (120,120). On the screen "up" is a
    // smaller y. Points on the axes through the centre belong to both arcs.
    const ArcCase cases[] = {
        {"right to top", 160, 120, 120, 60, [](int dx, int dy) { return dx >= 0 && dy >= 0; }},
        {"top to left", 120, 60, 60, 120, [](int dx, int dy) { return dx <= 0 && dy >= 0; }},
        {"left to bottom", 60, 120, 120, 180, [](int dx, int dy) { return dx <= 0 && dy <= 0; }},
        {"bottom to right", 120, 180, 160, 120, [](int dx, int dy) { return dx >= 0 && dy <= 0; }},
        {"top to right", 120, 60, 160, 120, [](int dx, int dy) { return !(dx > 0 && dy > 0); }},
        {"right to left", 130, 120, 110, 120, [](int, int dy) { return dy >= 0; }},
    };
    // The arcs are expected to be subsets of this full circle, so its shape is not in question
    // here.
    const PixelSet circle = ellipse_pixels(100, 100, 140, 140);
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        PixelSet expected;
        // The end points need not lie on the circle: (160, 120) is 40 pixels from the centre and
        // the radius is 20, yet it sets the ray to the right. "top to right" goes the long way
        // round and keeps all but the pixels strictly in the upper right quarter.
        for (auto [x, y] : circle)
            if (c.keep(x - 120, 120 - y)) expected.insert({x, y});
        EXPECT_EQ(arc_pixels(-1, 100, 100, 140, 140, c.sx, c.sy, c.ex, c.ey), expected);
        // Window y down (invert 0) over the whole screen: the same as no window.
        EXPECT_EQ(arc_pixels(0, 100, 100, 140, 140, c.sx, c.sy, c.ex, c.ey), expected);
        // Window y up (invert 1): the same arc as the user sees it.
        auto up = [](double y) { return 479 - y; };
        // Every y is mirrored, 100 becoming 379, and the window mirrors it back. Start and end
        // keep their order, since the direction is judged on the screen and not in window
        // coordinates.
        EXPECT_EQ(arc_pixels(1, 100, up(100), 140, up(140), c.sx, up(c.sy), c.ex, up(c.ey)),
                  expected);
    }
}

TEST(RasterArcs, EvenSizedQuartersSplitTheEllipse) {
    // Centre (119.5, 119.5) lies between pixels: the four quarters share no pixel.
    const PixelSet ellipse = ellipse_pixels(100, 100, 139, 159);
    // (100 + 139) / 2 = 119.5 and (100 + 159) / 2 = 129.5. With both halves, no pixel has a dx or
    // dy of zero and each belongs to exactly one quarter.
    const double cx = 119.5, cy = 129.5;
    // Right, top, left, bottom: counter-clockwise on the screen. Quarter q runs from ray q to the
    // next, and % 4 closes the circle.
    const double ray[4][2] = {{cx + 30, cy}, {cx, cy - 40}, {cx - 30, cy}, {cx, cy + 40}};
    PixelSet all;
    size_t total = 0;
    for (int q = 0; q < 4; ++q) {
        PixelSet part = arc_pixels(-1, 100, 100, 139, 159, ray[q][0], ray[q][1],
                                   ray[(q + 1) % 4][0], ray[(q + 1) % 4][1]);
        for (auto [x, y] : part) {
            const double dx = x - cx, dy = cy - y;
            const bool in_quarter[4] = {dx > 0 && dy > 0, dx < 0 && dy > 0,
                                        dx < 0 && dy<0, dx> 0 && dy < 0};
            EXPECT_TRUE(in_quarter[q]) << q << ": " << x << "," << y;
        }
        // The union alone would hide a pixel drawn by two quarters; the sum of the sizes equals
        // the ellipse's size only when there is none.
        total += part.size();
        all.insert(part.begin(), part.end());
    }
    EXPECT_EQ(all, ellipse);
    EXPECT_EQ(total, ellipse.size());
}

TEST(RasterArcs, NothingForAFlatRectangleOrAPointAtTheCentre) {
    // In order: no width, no height, a single point, a start at the centre and an end at the
    // centre.
    EXPECT_TRUE(arc_pixels(-1, 100, 100, 100, 140, 160, 120, 120, 60).empty());
    EXPECT_TRUE(arc_pixels(-1, 100, 100, 140, 100, 160, 120, 120, 60).empty());
    EXPECT_TRUE(arc_pixels(-1, 100, 100, 100, 100, 100, 100, 100, 100).empty());
    EXPECT_TRUE(arc_pixels(-1, 100, 100, 140, 140, 120, 120, 120, 60).empty());
    EXPECT_TRUE(arc_pixels(-1, 100, 100, 140, 140, 160, 120, 120, 120).empty());
    // In window coordinates, a centre computed from the corners counts too.
    Raster raster = make_screen();
    raster.set_viewport(0, 0, 99, 99);
    raster.set_window(1, -0.5, 0.5, 0.5, -0.5);
    // Decimals such as 0.1 and 0.3 are not exact in binary, so the middle of the computed corners
    // may differ from (cx, cy) in the last digits. The start point still has to be recognised as
    // the centre.
    const double cx = 0.1, cy = -0.07, r = 0.3;
    raster.arc(cx - r, cy + r, cx + r, cy - r, cx, cy, cx + r, cy);
    EXPECT_TRUE(lit_pixels(raster).empty());
}

// Only a point at the centre itself gives no direction: one a fraction of a
// pixel away still sets its ray.
TEST(RasterArcs, PointsCloseToTheCentreStillSetTheirRays) {
    // Centre (120, 120) with a radius of 20; the quarter includes its two axis pixels.
    const PixelSet circle = ellipse_pixels(100, 100, 140, 140);
    PixelSet quarter;  // right to top
    for (auto [x, y] : circle)
        if (x >= 120 && y <= 120) quarter.insert({x, y});
    // The start is d to the right and the end d above, so rounding these points to pixels first
    // would lose the direction for the small values.
    for (double d : {0.5, 0.01, 1e-6}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(arc_pixels(-1, 100, 100, 140, 140, 120 + d, 120, 120, 120 - d), quarter);
    }
}

TEST(RasterArcs, CoincidentRaysDrawOnlyThePixelsOnTheRay) {
    const PixelSet circle = ellipse_pixels(100, 100, 140, 140);
    // Along an axis: the single pixel at the right, whatever the distance.
    EXPECT_EQ(arc_pixels(-1, 100, 100, 140, 140, 125, 120, 500, 120), (PixelSet{{140, 120}}));
    // Both points lie straight above the centre, at 110 and 30 pixels, and give the same ray,
    // which meets the circle at its top.
    EXPECT_EQ(arc_pixels(-1, 100, 100, 140, 140, 120, 10, 120, 90), (PixelSet{{120, 100}}));
    // Up and to the right at 45 degrees: the circle's pixels the diagonal crosses.
    PixelSet diagonal = arc_pixels(-1, 100, 100, 140, 140, 150, 90, 130, 110);
    PixelSet expected;
    // On the diagonal up and to the right, x - 120 and y - 120 cancel out; a tolerance of 1 takes
    // the pixels the ray grazes. x > 120 leaves out the opposite crossing at the lower left.
    for (auto [x, y] : circle)
        if (std::abs((x - 120) + (y - 120)) <= 1 && x > 120) expected.insert({x, y});
    EXPECT_EQ(diagonal, expected);
    EXPECT_FALSE(diagonal.empty());
    // Equal rays must not turn into a full circle, which would still contain the expected pixels.
    EXPECT_LE(diagonal.size(), 3u);
    // The editor's dot towards the second corner: start and end both at it.
    Raster raster = make_screen();
    // A 101 x 101 view over a window of side 1: 0.2 lands on column 70 and -0.2 on column 30, so
    // the circle is centred at (50, 50).
    raster.set_viewport(0, 0, 100, 100);
    raster.set_window(1, -0.5, 0.5, 0.5, -0.5);
    raster.arc(-0.2, 0.2, 0.2, -0.2, 0.2, -0.2, 0.2, -0.2);
    PixelSet dot = lit_pixels(raster);
    ASSERT_FALSE(dot.empty());
    EXPECT_LE(dot.size(), 3u);
    for (auto [x, y] : dot) {
        EXPECT_GT(x, 50);  // right of and below the centre (50, 50)
        EXPECT_GT(y, 50);
        // Within one pixel of the diagonal through the centre and the lower right corner.
        EXPECT_LE(std::abs((x - 50) - (y - 50)), 1);
    }
}

// ---- window coordinates ------------------------------------------------------------

TEST(RasterWindow, MappingWithInvertFlagAndViewport) {
    struct Case {
        int16_t invert;
        double wx1, wy1, wx2, wy2;  // set_window arguments
        double px, py;              // point
        int vx, vy;                 // view coordinates in a 200 x 100 viewport
    };
    // The view runs from 0 to 199 and 0 to 99, so window 0 in a range of -1 to 1 gives 99.5 and
    // 49.5, rounded to 100 and 50. With invert 1, y grows upwards: 99 - 10.6 = 88.4 gives 88.
    // Window corners in reverse order mean the same window, and points outside it are carried on
    // in proportion: 20 in a range of 0 to 10 gives 398.
    const Case cases[] = {
        {1, -1, -1, 1, 1, -1, 1, 0, 0},           {1, -1, -1, 1, 1, 1, -1, 199, 99},
        {1, 1, 1, -1, -1, -1, 1, 0, 0},           {1, -1, -1, 1, 1, 0, 0, 100, 50},
        {0, -1, -1, 1, 1, -1, -1, 0, 0},          {0, -1, -1, 1, 1, 1, 1, 199, 99},
        {0, 1, 1, -1, -1, 1, -1, 199, 0},         {1, 0, 0, 199, 99, 10.4, 10.6, 10, 88},
        {1, -0.5, 50, 0.5, -50, 0.5, 50, 199, 0}, {0, 0, 0, 10, 10, 20, 20, 398, 198},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.invert << " (" << c.px << "," << c.py << ")");
        Raster raster = make_screen();
        raster.set_window(c.invert, c.wx1, c.wy1, c.wx2, c.wy2);
        raster.set_viewport(300, 200, 499, 299);  // after the window: it still follows
        // -1 is expected by no case, so an output left unwritten cannot pass.
        int vx = -1, vy = -1;
        raster.window_to_view(c.px, c.py, vx, vy);
        EXPECT_EQ(vx, c.vx);
        EXPECT_EQ(vy, c.vy);
    }
}

// ---- saved blocks ----------------------------------------------------------------

void scribble(Raster& raster, unsigned seed) {
    std::mt19937 rng(seed);
    // Colour 0 is left out, as it would look like empty screen.
    std::uniform_int_distribution<int> x(0, 639), y(0, 479), colour(1, 15);
    for (int i = 0; i < 200; ++i) {
        raster.set_color(int16_t(colour(rng)));
        // The order in which the two arguments draw their random numbers is not fixed by the
        // language, so the exact lines may vary between builds. The tests compare with copies
        // taken afterwards, not with a fixed picture.
        raster.move_to(int16_t(x(rng)), int16_t(y(rng)));
        raster.line_to(int16_t(x(rng)), int16_t(y(rng)));
    }
}

// Every pixel of the screen in a colour of its own row and column, so that a
// block put back one row or column off shows.
void paint_pattern(Raster& raster) {
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; x += 4) {
            // One row down adds 7 and one cell of four pixels to the right adds 3, modulo 15: cell
            // (0, 0) gets 1, its right neighbour 4 and the one below 8. A shift by a single column
            // shows at the edges of the cells.
            raster.set_color(int16_t(1 + (y * 7 + x / 4 * 3) % 15));
            raster.rectangle(dev::RECT_FILL, int16_t(x), int16_t(y), int16_t(x + 3), int16_t(y));
        }
}

TEST(RasterImages, RoundTripsAlsoPartlyOffTheScreen) {
    struct Case {
        int16_t x1, y1, x2, y2;
    };
    // Inside the screen, corners reversed, over each side, one pixel, the full screen, and corners
    // at the lowest 16-bit value.
    const Case cases[] = {
        {10, 20, 110, 70},      {110, 70, 10, 20},      {-10, -5, 20, 30}, {600, 450, 700, 500},
        {-50, 100, 700, 101},   {5, 5, 5, 5},           {0, 0, 639, 479},  {-32768, 3, 40, 9},
        {-32768, -32768, 3, 2}, {600, -32768, 620, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        Raster raster = make_screen();
        paint_pattern(raster);
        scribble(raster, 7);
        const std::vector<uint8_t> before = copy_pixels(raster);
        // The size counts the whole rectangle asked for, also the part off the screen: 12 + 101 *
        // 51 = 5163 for the first case. For (-32768, -32768) to (3, 2) it is over a thousand
        // million bytes and still fits in 32 bits.
        const int32_t size = raster.image_size(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(size, 12 + (std::abs(c.x2 - c.x1) + 1) * (std::abs(c.y2 - c.y1) + 1));
        std::vector<uint8_t> block(size_t(size) + 16, 0xEE);
        raster.get_image(c.x1, c.y1, c.x2, c.y2, block.data());
        int16_t size_part[2];
        int32_t offset[2];
        // The header holds width and height as two 16-bit numbers, then dx and dy as two 32-bit
        // ones; the pixels follow from byte 12. memcpy reads them without asking for alignment.
        std::memcpy(size_part, block.data(), 4);
        std::memcpy(offset, block.data() + 4, 8);
        // The number of columns cut off at the left: x1 = -10 gives 10. For -32768 it is 32768,
        // too large for 16 bits, hence the wider field.
        EXPECT_EQ(offset[0], std::max(0, -std::min<int>(c.x1, c.x2)));  // dx
        EXPECT_EQ(offset[1], std::max(0, -std::min<int>(c.y1, c.y2)));  // dy
        // What is stored never needs more than the size promised, and less when part is off the
        // screen: (-10, -5) to (20, 30) keeps 21 x 31 pixels of 31 x 36.
        EXPECT_LE(12 + size_part[0] * size_part[1], size);

        // Wiped and scribbled over differently, so that putting the block back has to change
        // pixels and cannot pass by doing nothing.
        raster.set_color(0);
        raster.rectangle(dev::RECT_FILL, -100, -100, 800, 600);
        scribble(raster, 99);  // something else where the block was
        const std::vector<uint8_t> elsewhere = copy_pixels(raster);
        // Put at the corner originally asked for, even when that is off the screen; dx and dy in
        // the header bring the stored part back to its place.
        raster.put_image(std::min(c.x1, c.x2), std::min(c.y1, c.y2), block.data(),
                         dev::PUT_REPLACE);
        // Inside the block's rectangle everything is as before, outside as it was.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool in = x >= std::min(c.x1, c.x2) && x <= std::max(c.x1, c.x2) &&
                                y >= std::min(c.y1, c.y2) && y <= std::max(c.y1, c.y2);
                // Chooses the expected picture by position: the first one inside the rectangle,
                // the later one outside.
                ASSERT_EQ(raster.pixel(x, y), (in ? before : elsewhere)[size_t(y) * 640 + x])
                    << x << "," << y;
            }
    }
}

TEST(RasterImages, ViewCoordinatesAndClippingToTheViewport) {
    Raster raster = make_screen();
    raster.set_viewport(100, 100, 199, 199);
    raster.set_color(5);
    raster.rectangle(dev::RECT_FILL, 0, 0, 9, 9);  // device 100..109
    // 12 bytes of header and 10 x 10 pixels.
    std::vector<uint8_t> block(size_t(raster.image_size(0, 0, 9, 9)));
    raster.get_image(0, 0, 9, 9, block.data());
    raster.put_image(95, 50, block.data(), dev::PUT_REPLACE);  // half of it past the right edge
    PixelSet expected;
    for (int y = 100; y <= 109; ++y)
        for (int x = 100; x <= 109; ++x) expected.insert({x, y});
    // View column 95 is device 195, and the viewport ends at 199, so 5 of the 10 columns remain.
    for (int y = 150; y <= 159; ++y)
        for (int x = 195; x <= 199; ++x) expected.insert({x, y});
    EXPECT_EQ(lit_pixels(raster), expected);
    // read_pixel takes view coordinates and pixel device ones, so these two calls with different
    // numbers look at the same point.
    EXPECT_EQ(raster.read_pixel(0, 0), 5);
    EXPECT_EQ(raster.read_pixel(-1, 0), 0);
    EXPECT_EQ(raster.read_pixel(-101, 0), 0);  // off the screen
    EXPECT_EQ(raster.pixel(100, 100), 5);
    // Column 640 is one past the last; reading off the screen gives 0.
    EXPECT_EQ(raster.pixel(640, 0), 0);
}

// ---- viewports partly or wholly off the screen ------------------------------------------

// View coordinates start at the viewport's own corner, wherever it lies, and
// only what falls on the screen is drawn, saved or cleared.
TEST(RasterViewport, KeepsItsOriginOffTheScreen) {
    struct Case {
        int16_t x1, y1, x2, y2;  // viewport as asked for
        int view_x, view_y;      // a view point drawn
        int device_x, device_y;  // where it lands; -1: nowhere
    };
    // The visible part of a viewport does not become its new origin: with a corner at (-10, -10),
    // view (10, 10) is device (0, 0) and view (9, 10) is nowhere. With a corner at -32767, view
    // 32767 still lands on column 0.
    const Case cases[] = {
        {-10, -10, 100, 100, 10, 10, 0, 0},       {-10, -10, 100, 100, 9, 10, -1, -1},
        {-10, -10, 100, 100, 110, 110, 100, 100}, {600, 400, 700, 500, 39, 79, 639, 479},
        {600, 400, 700, 500, 40, 79, -1, -1},     {-32767, 5, 20, 50, 32767, 0, 0, 5},
        {700, 10, 800, 20, 0, 0, -1, -1},         {10, 500, 20, 600, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "viewport " << c.x1 << "," << c.y1 << " view "
                                        << c.view_x << "," << c.view_y);
        Raster raster = make_screen();
        raster.set_viewport(c.x1, c.y1, c.x2, c.y2);
        raster.set_color(5);
        raster.move_to(int16_t(c.view_x), int16_t(c.view_y));
        raster.line_to(int16_t(c.view_x), int16_t(c.view_y));
        // Comparing the full set also catches a point that was moved to the screen's edge instead
        // of being dropped.
        const PixelSet expected = c.device_x < 0 ? PixelSet{} : PixelSet{{c.device_x, c.device_y}};
        EXPECT_EQ(lit_pixels(raster), expected);
        if (c.device_x >= 0) {
            EXPECT_EQ(raster.read_pixel(int16_t(c.view_x), int16_t(c.view_y)), 5);
            // The same point as a one-pixel rectangle, and as window coordinates
            // over the viewport as asked for (its corner is window (0, 0)).
            raster.clear_screen(dev::CLEAR_SCREEN);
            raster.rectangle(dev::RECT_FILL, int16_t(c.view_x), int16_t(c.view_y),
                             int16_t(c.view_x), int16_t(c.view_y));
            EXPECT_EQ(lit_pixels(raster), expected);
            // The window gets one unit per pixel of the viewport asked for, so mapping a view
            // point has to return it unchanged. The width 32787 of the widest case is computed in
            // int and passed as a double.
            raster.set_window(0, 0, 0, c.x2 - c.x1, c.y2 - c.y1);
            int vx = 0, vy = 0;
            raster.window_to_view(c.view_x, c.view_y, vx, vy);
            EXPECT_EQ(vx, c.view_x);
            EXPECT_EQ(vy, c.view_y);
        }
    }
}

TEST(RasterViewport, ClearingAViewportOffTheScreenPaintsNothing) {
    struct Case {
        int16_t x1, y1, x2, y2;
    };
    // Right of, below, left of and above the screen, far off the top left, the single pixel just
    // past the lower right corner, and far off the lower right.
    const Case cases[] = {{700, 10, 800, 20},
                          {10, 500, 20, 600},
                          {-50, 10, -1, 20},
                          {10, -50, 20, -1},
                          {-32768, -32768, -32000, -32000},
                          {640, 480, 640, 480},
                          {700, 500, 32767, 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        Raster raster = make_screen();
        raster.set_viewport(c.x1, c.y1, c.x2, c.y2);
        // With a background other than 0, a clear that painted anything would show up as lit
        // pixels.
        raster.set_bk_color(4);
        raster.clear_dirty();
        raster.clear_screen(dev::CLEAR_VIEWPORT);
        // The viewport also has to stop ellipses and arcs; they surround its corner, which is off
        // the screen in all these cases.
        raster.ellipse(dev::RECT_BORDER, -5, -5, 5, 5);
        raster.ellipse(dev::RECT_FILL, -5, -5, 5, 5);
        raster.arc(-5, -5, 5, 5, 5, 0, 0, 5);
        EXPECT_TRUE(lit_pixels(raster).empty());
        EXPECT_FALSE(raster.dirty());
    }
}

// ---- text --------------------------------------------------------------------------

// The character drawn in a screen cell (counted from 1), or '?' when the cell
// holds no glyph of codes 32 to 126 in colours fg on bg.
char cell_char(const Raster& raster, int row, int column, int fg = 15, int bg = 0) {
    const dev::VideoConfig& c = raster.config();
    // The font is looked up by the mode's cell height, so the comparison uses the same glyphs at
    // 16, 14 and 8 rows.
    const dev::Font font = dev::font_for_height(c.cell_height);
    // Tries the codes in ascending order and returns the first whose glyph matches in every pixel.
    for (int code = 32; code <= 126; ++code) {
        bool same = true;
        for (int gy = 0; gy < c.cell_height && same; ++gy)
            for (int gx = 0; gx < c.cell_width && same; ++gx) {
                // A glyph is one byte per row with the highest bit at the left; row gy of 'A' in
                // the 16-row font is byte 65 * 16 + gy.
                bool on = font.glyphs[code * font.height + gy] & (0x80 >> gx);
                int value =
                    raster.pixel((column - 1) * c.cell_width + gx, (row - 1) * c.cell_height + gy);
                // Background pixels have to match too, so remains of an earlier character turn the
                // answer into '?'.
                same = value == (on ? fg : bg);
            }
        if (same) return char(code);
    }
    return '?';
}

std::string row_text(const Raster& raster, int row, int first, int last) {
    std::string text;
    // Uses the default colours, 15 on 0, so it reads text written with those; other colours need
    // cell_char directly.
    for (int column = first; column <= last; ++column) text += cell_char(raster, row, column);
    return text;
}

TEST(RasterText, FontsAreTheConsoleFonts) {
    for (int h : {16, 14, 8}) {
        dev::Font font = dev::font_for_height(h);
        EXPECT_EQ(font.height, h);
        EXPECT_EQ(font.width, 8);
        // Counts the set bits of one glyph, enough to tell a blank from a drawn character without
        // fixing its shape.
        auto lit = [&](int code) {
            int n = 0;
            for (int y = 0; y < h; ++y) n += __builtin_popcount(font.glyphs[code * h + y]);
            return n;
        };
        EXPECT_EQ(lit(' '), 0);
        EXPECT_EQ(lit(0), 0);  // control codes are blank
        EXPECT_EQ(lit(127), 0);
        for (int code : {int('A'), int('z'), int('0'), int('#'), 0xE9, 0xC4})
            EXPECT_GT(lit(code), 4) << code;
    }
    // The tallest font that fits the height asked for: 15 gives 14 and 20 gives 16. Nothing fits
    // in 4, so the smallest font is used.
    EXPECT_EQ(dev::font_for_height(15).height, 14);
    EXPECT_EQ(dev::font_for_height(20).height, 16);
    EXPECT_EQ(dev::font_for_height(4).height, 8);
}

TEST(RasterText, GlyphsAreOpaqueCells) {
    // One mode for each cell height: 16, 14 and 8.
    for (int16_t mode : {0x12, 0x10, 0x0E}) {
        SCOPED_TRACE(mode);
        Raster raster = make_screen(mode);
        raster.set_color(4);
        // Painted first, so that a glyph that left its background pixels alone would show colour 4
        // between its strokes.
        raster.rectangle(dev::RECT_FILL, 0, 0, 100, 100);
        raster.set_bk_color(1);
        raster.set_text_color(14);
        raster.output_text("A B");
        EXPECT_EQ(cell_char(raster, 1, 1, 14, 1), 'A');
        EXPECT_EQ(cell_char(raster, 1, 2, 14, 1), ' ');  // a blank wipes the cell
        EXPECT_EQ(cell_char(raster, 1, 3, 14, 1), 'B');
        EXPECT_EQ(raster.pixel(24, 0), 4);  // the fourth cell is untouched
    }
}

TEST(RasterText, CodeZeroNewlineAndPosition) {
    Raster raster = make_screen();
    // Rows 3 to 10 and columns 5 to 20 of the screen; positions set afterwards count from 1 inside
    // this window.
    raster.set_text_window(3, 5, 10, 20);
    raster.set_text_position(2, 3);
    // The explicit length is needed, as the text would otherwise end at the zero byte.
    raster.output_text(std::string_view("AB\0C", 4));
    int16_t row, column;
    raster.get_text_position(row, column);
    EXPECT_EQ(row, 2);
    // Three characters from column 3 lead to 6: the zero byte draws nothing and takes no cell.
    EXPECT_EQ(column, 6);
    EXPECT_EQ(row_text(raster, 4, 7, 9), "ABC");  // screen row 3+2-1, column 5+3-1
    // 'x' goes to column 6, the newline moves to column 1 of row 3, and two more characters leave
    // the position at column 3.
    raster.output_text("x\nyz");
    raster.get_text_position(row, column);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row_text(raster, 5, 5, 6), "yz");
    raster.set_text_position(50, -3);  // clamped into the window
    raster.get_text_position(row, column);
    // The window has 10 - 3 + 1 = 8 rows.
    EXPECT_EQ(row, 8);
    EXPECT_EQ(column, 1);
    raster.set_text_window(0, 0, 99, 99);  // clamped to the grid
    raster.set_text_position(99, 99);
    raster.get_text_position(row, column);
    EXPECT_EQ(row, 30);
    EXPECT_EQ(column, 80);
}

TEST(RasterText, WrapOnAndOff) {
    Raster raster = make_screen();
    raster.set_text_window(5, 10, 7, 14);  // 5 columns, 3 rows
    raster.output_text("ABCDEFG");
    EXPECT_EQ(row_text(raster, 5, 10, 14), "ABCDE");
    EXPECT_EQ(row_text(raster, 6, 10, 14), "FG   ");
    // Column 10 starts at pixel (10 - 1) * 8 = 72 and column 14 ends at 111; rows 5 to 7 cover 64
    // to 111.
    for (auto [x, y] : lit_pixels(raster)) EXPECT_TRUE(Box({72, 64, 111, 111}).contains(x, y));

    Raster cut = make_screen();
    cut.set_text_window(5, 10, 7, 14);
    cut.set_text_wrap(false);
    // The characters past the fifth column are dropped and not carried to the next row.
    cut.output_text("ABCDEFG");
    EXPECT_EQ(row_text(cut, 5, 10, 14), "ABCDE");
    EXPECT_EQ(row_text(cut, 6, 10, 14), "     ");
    EXPECT_TRUE(lit_pixels(cut).size() > 0);
    // Ends at 79, the last pixel line of row 5, so nothing may reach the row below.
    for (auto [x, y] : lit_pixels(cut)) EXPECT_TRUE(Box({72, 64, 111, 79}).contains(x, y));
    // Turning wrap off does not disable the newline itself.
    cut.output_text("\nXY");
    EXPECT_EQ(row_text(cut, 6, 10, 11), "XY");
}

TEST(RasterText, ScrollsWhenWritingPastTheLastRow) {
    Raster raster = make_screen();
    raster.set_color(6);
    // A full screen of colour 6 makes any scrolling outside the text window visible.
    raster.rectangle(dev::RECT_FILL, 0, 0, 639, 479);
    raster.set_bk_color(0);
    raster.set_text_window(2, 3, 3, 6);  // 4 columns, 2 rows
    // Three lines in two rows: writing the third pushes "AB" out and moves "CD" up.
    raster.output_text("AB\nCD\nEF");
    EXPECT_EQ(row_text(raster, 2, 3, 4), "CD");
    EXPECT_EQ(row_text(raster, 3, 3, 6), "EF  ");  // the new row is background
    // Outside the text window nothing moved.
    EXPECT_EQ(raster.pixel(15, 20), 6);
    // The text window covers pixels 16 to 47 in both directions, so these points lie directly
    // outside its four sides.
    EXPECT_EQ(raster.pixel(48, 20), 6);
    EXPECT_EQ(raster.pixel(20, 15), 6);
    EXPECT_EQ(raster.pixel(20, 48), 6);
    // A newline on the last row leaves the scroll pending.
    raster.output_text("\n");
    EXPECT_EQ(row_text(raster, 3, 3, 4), "EF");
    // The next character carries out the pending scroll and is then written on the emptied last
    // row.
    raster.output_text("G");
    EXPECT_EQ(row_text(raster, 2, 3, 4), "EF");
    EXPECT_EQ(row_text(raster, 3, 3, 4), "G ");
}

TEST(RasterText, FillingAOneRowWindowDoesNotScroll) {
    Raster raster = make_screen();
    raster.set_text_window(4, 1, 4, 6);
    // Six characters fill the single row exactly; scrolling at once would wipe them before anybody
    // could read them.
    raster.output_text("ABCDEF");
    EXPECT_EQ(row_text(raster, 4, 1, 6), "ABCDEF");
    int16_t row, column;
    raster.get_text_position(row, column);
    EXPECT_EQ(row, 2);  // pending: one past the last row
    EXPECT_EQ(column, 1);
    // Scrolling a window of one row leaves a blank row, in which the character goes first.
    raster.output_text("G");
    EXPECT_EQ(row_text(raster, 4, 1, 6), "G     ");
}

TEST(RasterText, IgnoresTheViewport) {
    Raster raster = make_screen();
    // A small viewport far from the first text cells: had it clipped the text, the row would stay
    // empty.
    raster.set_viewport(300, 300, 310, 310);
    raster.output_text("Hi");
    EXPECT_EQ(row_text(raster, 1, 1, 2), "Hi");
}

// ---- clearing and the dirty flag ---------------------------------------------------

TEST(RasterClear, AreasAndBackgroundColour) {
    struct Case {
        int16_t area;
        Box box;
    };
    const Case cases[] = {
        {dev::CLEAR_SCREEN, {0, 0, 639, 479}},
        {dev::CLEAR_VIEWPORT, {100, 50, 199, 99}},
        {dev::CLEAR_TEXT_WINDOW, {16, 32, 47, 79}},  // rows 3-5, columns 3-6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        Raster raster = make_screen();
        raster.set_viewport(100, 50, 199, 99);
        raster.set_text_window(3, 3, 5, 6);
        raster.set_bk_color(0x0102);  // the low byte: 2
        raster.clear_screen(c.area);
        // Compared as a whole screen, so painting beyond the area asked for is caught as well as
        // too little.
        std::vector<uint8_t> expected(raster.pixels().size(), 0);
        for (int y = c.box.top; y <= c.box.bottom; ++y)
            for (int x = c.box.left; x <= c.box.right; ++x) expected[size_t(y) * 640 + x] = 2;
        EXPECT_EQ(copy_pixels(raster), expected);
    }
    Raster four = make_screen(4);
    four.set_bk_color(9);  // above the mode's colours: its highest
    four.clear_screen(dev::CLEAR_SCREEN);
    EXPECT_EQ(four.pixel(0, 0), 3);
}

TEST(RasterDirty, SetByEveryChangeOfPixels) {
    Raster raster = make_screen();
    // The block is taken before the flag is tested; put image below needs valid contents, and it
    // is passed to every operation alike.
    std::vector<uint8_t> block(size_t(raster.image_size(0, 0, 3, 3)));
    raster.get_image(0, 0, 3, 3, block.data());
    struct Op {
        const char* name;
        // A function pointer takes lambdas without captures, so the raster and the block come in
        // as arguments.
        void (*run)(Raster&, const uint8_t*);
    };
    const Op ops[] = {
        {"line",
         [](Raster& r, const uint8_t*) {
             r.move_to(0, 0);
             r.line_to(5, 5);
         }},
        {"rectangle", [](Raster& r, const uint8_t*) { r.rectangle(dev::RECT_BORDER, 1, 1, 4, 4); }},
        {"ellipse", [](Raster& r, const uint8_t*) { r.ellipse(dev::RECT_BORDER, 1, 1, 9, 9); }},
        {"arc", [](Raster& r, const uint8_t*) { r.arc(1, 1, 9, 9, 9, 5, 5, 1); }},
        {"put image", [](Raster& r, const uint8_t* b) { r.put_image(9, 9, b, dev::PUT_REPLACE); }},
        {"text", [](Raster& r, const uint8_t*) { r.output_text("a"); }},
        {"clear", [](Raster& r, const uint8_t*) { r.clear_screen(dev::CLEAR_SCREEN); }},
    };
    for (const Op& op : ops) {
        // Cleared before each operation, since a flag left over from the previous one would make
        // the next check pass.
        raster.clear_dirty();
        EXPECT_FALSE(raster.dirty());
        op.run(raster, block.data());
        EXPECT_TRUE(raster.dirty()) << op.name;
    }
    raster.clear_dirty();
    // Changing colour, viewport or position touches no pixel, so none of these may set the flag.
    raster.set_color(3);
    raster.set_viewport(0, 0, 10, 10);
    raster.move_to(20, 20);
    raster.line_to(30, 30);  // wholly outside the viewport
    EXPECT_FALSE(raster.dirty());

    Raster none;  // mode 0: no screen, so text has no cell to draw into
    // Mode 0 is accepted, unlike the other modes outside the table, and leaves a raster on which
    // calls still have to be harmless.
    ASSERT_TRUE(none.set_mode(0));
    none.clear_dirty();
    none.output_text("A");
    EXPECT_FALSE(none.dirty());
}

// ---- row spans against pixel-by-pixel references ---------------------------------------
//
// Fills, saved blocks and glyph cells are written a row span at a time; here
// each is drawn over a screen of varied pixels and compared, pixel for pixel
// over the whole screen, with the same operation worked out one pixel at a
// time from its definition.

// A screen whose pixels vary with row and column, in all of the mode's colours.
Raster patterned_screen(int16_t mode) {
    Raster raster = make_screen(mode);
    const dev::VideoConfig c = raster.config();
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // x / 7 disturbs the regular stripes, so that neighbouring rows and columns differ in
            // modes with few colours too. Index 0 occurs, so both clearing and painting change
            // something.
            raster.set_color(int16_t((x * 3 + y * 5 + x / 7) % c.colours));
            raster.rectangle(dev::RECT_FILL, int16_t(x), int16_t(y), int16_t(x), int16_t(y));
        }
    return raster;
}

// "" when the screen holds exactly the expected pixels, else the first one
// that differs and how many do.
std::string first_difference(const Raster& raster, const std::vector<uint8_t>& expected) {
    const int width = raster.config().width;
    const auto pixels = raster.pixels();
    if (pixels.size() != expected.size()) return "screen size differs";
    // first starts at the size, past any index, so the smallest differing index replaces it.
    size_t first = pixels.size(), count = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != expected[i]) {
            first = std::min(first, i);
            ++count;
        }
    if (count == 0) return "";
    // The index is turned back into a column and a row: 641 on a screen 640 wide is reported as
    // "1,1".
    return std::to_string(first % width) + "," + std::to_string(first / width) + ": " +
           std::to_string(pixels[first]) + " instead of " + std::to_string(expected[first]) +
           " (" + std::to_string(count) + " pixels differ)";
}

// The name goes into the failure trace, as the corners alone would not say which situation broke.
struct NamedBox {
    const char* name;
    Box box;  // device pixels, inclusive
};

// Viewports as asked for: clipping at no edge, inside every edge, past the
// screen's top left, past its bottom right, one pixel, wholly off the screen.
std::vector<NamedBox> span_viewports(int w, int h) {
    // Built from the mode's size, so the same six situations arise on each screen; the corners are
    // those handed to set_viewport, before clipping.
    return {{"whole screen", {0, 0, w - 1, h - 1}},
            {"inside", {17, 9, w - 30, h - 20}},
            {"past top left", {-20, -10, 50, 40}},
            {"past bottom right", {w - 40, h - 30, w + 20, h + 20}},
            {"one pixel", {5, 5, 5, 5}},
            {"off the screen", {w + 5, 10, w + 50, 40}}};
}

Box clip_of(Box viewport, int w, int h) {
    // For a viewport off the screen the result is turned inside out: on a screen 320 wide, 325 to
    // 370 becomes 325 to 319, and contains() is then false everywhere.
    return {std::max(viewport.left, 0), std::max(viewport.top, 0), std::min(viewport.right, w - 1),
            std::min(viewport.bottom, h - 1)};
}

// Rectangles (device corners, either order) placed against a clip box c:
// over every edge, across each edge, a column and a row of one pixel at the
// edges, rows one short of the box's width, one pixel in a corner, just
// outside, and the whole screen.
std::vector<NamedBox> span_rectangles(Box c, int w, int h) {
    // Placed relative to the clipped box, so a rectangle crosses the visible edge even where the
    // viewport itself goes on beyond the screen. With a one-pixel box some corners swap over,
    // which is allowed because the test sorts them.
    return {{"over every edge", {c.left - 5, c.top - 5, c.right + 5, c.bottom + 5}},
            {"across the left edge", {c.left - 3, c.top + 1, c.left + 2, c.top + 4}},
            {"across the right edge", {c.right + 3, c.top + 2, c.right - 2, c.top + 6}},
            {"across the top edge", {c.left + 1, c.top - 4, c.left + 9, c.top + 1}},
            {"across the bottom edge", {c.left + 2, c.bottom + 4, c.left + 7, c.bottom - 1}},
            {"left column", {c.left, c.top - 2, c.left, c.bottom + 2}},
            {"right column", {c.right, c.top + 1, c.right, c.bottom}},
            {"bottom row", {c.left - 9, c.bottom, c.right + 9, c.bottom}},
            {"all but the right column", {c.left, c.top + 1, c.right - 1, c.top + 3}},
            {"one pixel", {c.right, c.bottom, c.right, c.bottom}},
            {"just left of it", {c.left - 4, c.top, c.left - 1, c.bottom}},
            {"just below it", {c.left, c.bottom + 1, c.right, c.bottom + 3}},
            {"whole screen", {-100, -100, w + 100, h + 100}}};
}

TEST(RasterSpans, FillsBordersAndClearsMatchAPixelByPixelReference) {
    for (int16_t mode : {0x0D, 6, 0x12}) {
        // Painted once per mode and copied for each case, as drawing it pixel by pixel is slow.
        const Raster base = patterned_screen(mode);
        const int w = base.config().width, h = base.config().height;
        for (const NamedBox& v : span_viewports(w, h)) {
            const Box clip = clip_of(v.box, w, h);
            for (const NamedBox& r : span_rectangles(clip, w, h)) {
                for (int16_t kind : {dev::RECT_FILL, dev::RECT_BORDER}) {
                    SCOPED_TRACE(testing::Message() << "mode " << mode << ", viewport " << v.name
                                                    << ", " << r.name << ", kind " << kind);
                    Raster raster = base;
                    raster.set_viewport(int16_t(v.box.left), int16_t(v.box.top),
                                        int16_t(v.box.right), int16_t(v.box.bottom));
                    // Colour 1 exists in every mode, including the one with two colours.
                    raster.set_color(1);
                    // Device corners become view ones by subtracting the corner asked for, not the
                    // clipped one, since that is where view coordinates start.
                    raster.rectangle(kind, int16_t(r.box.left - v.box.left),
                                     int16_t(r.box.top - v.box.top),
                                     int16_t(r.box.right - v.box.left),
                                     int16_t(r.box.bottom - v.box.top));
                    const int left = std::min(r.box.left, r.box.right);
                    const int right = std::max(r.box.left, r.box.right);
                    const int top = std::min(r.box.top, r.box.bottom);
                    const int bottom = std::max(r.box.top, r.box.bottom);
                    // Begins as the untouched pattern, so pixels that should not change are
                    // checked against their old values.
                    std::vector<uint8_t> expected = copy_pixels(base);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            // in and edge describe the whole rectangle; clipping is applied
                            // afterwards, so no border appears along a cut.
                            const bool in = x >= left && x <= right && y >= top && y <= bottom;
                            const bool edge = x == left || x == right || y == top || y == bottom;
                            if (in && (kind == dev::RECT_FILL || edge) && clip.contains(x, y))
                                expected[size_t(y) * w + x] = 1;
                        }
                    EXPECT_EQ(first_difference(raster, expected), "");
                }
            }
            // A clear depends on the viewport alone and is checked once for each, outside the loop
            // over rectangles.
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", viewport " << v.name);
            Raster raster = base;
            raster.set_viewport(int16_t(v.box.left), int16_t(v.box.top), int16_t(v.box.right),
                                int16_t(v.box.bottom));
            raster.set_bk_color(1);
            raster.clear_screen(dev::CLEAR_VIEWPORT);
            std::vector<uint8_t> expected = copy_pixels(base);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (clip.contains(x, y)) expected[size_t(y) * w + x] = 1;
            EXPECT_EQ(first_difference(raster, expected), "");
        }
    }
}

// Saved blocks made by hand, with bytes beyond the mode's colours, put with
// every action (and an unknown one, which replaces) against each viewport,
// placed over each edge.
TEST(RasterSpans, PutImageWithEveryActionMatchesAPixelByPixelReference) {
    struct Block {
        const char* name;
        int width, height, dx, dy;
    };
    for (int16_t mode : {0x0D, 4, 6}) {
        const Raster base = patterned_screen(mode);
        const int w = base.config().width, h = base.config().height;
        // Colour counts are powers of two, so one less is a mask of the valid bits: 15, 3 or 1.
        const uint8_t mask = uint8_t(base.config().colours - 1);
        const Block blocks[] = {{"small, offset", 13, 7, 2, 1},
                                {"one pixel", 1, 1, 0, 0},
                                {"as wide as the screen", w, 3, 0, 0},
                                {"the whole screen", w, h, 0, 0}};
        for (const Block& b : blocks) {
            // Laid out by hand like a block from get_image: two 16-bit sizes, two 32-bit offsets,
            // then one byte per pixel from byte 12.
            std::vector<uint8_t> block(12 + size_t(b.width) * b.height);
            const int16_t size[2] = {int16_t(b.width), int16_t(b.height)};
            const int32_t offset[2] = {b.dx, b.dy};
            std::memcpy(block.data(), size, 4);
            std::memcpy(block.data() + 4, offset, 8);
            // Runs through values above the mode's colours: byte 12 is (12 * 37 + 11) modulo 256 =
            // 199. This shows which actions mask their result.
            for (size_t i = 12; i < block.size(); ++i) block[i] = uint8_t(i * 37 + 11);
            for (const NamedBox& v : span_viewports(w, h)) {
                const Box clip = clip_of(v.box, w, h);
                // Where the stored part's top left corner lands (device).
                const std::pair<const char*, Pixel> places[] = {
                    {"inside", {clip.left + 1, clip.top + 1}},
                    {"over the top left", {clip.left - 3, clip.top - 2}},
                    {"over the bottom right", {clip.right - 4, clip.bottom - 2}},
                    {"over the left", {clip.left - b.width + 2, clip.top}},
                    {"over the bottom", {clip.left, clip.bottom}},
                    {"just right of it", {clip.right + 1, clip.top}},
                    {"just above it", {clip.left, clip.top - b.height}},
                };
                for (const auto& [place, corner] : places) {
                    // 3 and 7 both end in the last branch of the reference below, plain
                    // replacement.
                    for (int16_t action : {0, 1, 2, 3, 4, 7}) {
                        SCOPED_TRACE(testing::Message()
                                     << "mode " << mode << ", " << b.name << ", viewport "
                                     << v.name << ", " << place << ", action " << action);
                        Raster raster = base;
                        raster.set_viewport(int16_t(v.box.left), int16_t(v.box.top),
                                            int16_t(v.box.right), int16_t(v.box.bottom));
                        // put_image adds the viewport's corner and the block's dx and dy, so all
                        // of them are subtracted here to make the stored part land on the chosen
                        // corner.
                        raster.put_image(int16_t(corner.first - v.box.left - b.dx),
                                         int16_t(corner.second - v.box.top - b.dy), block.data(),
                                         action);
                        std::vector<uint8_t> expected = copy_pixels(base);
                        for (int j = 0; j < b.height; ++j)
                            for (int i = 0; i < b.width; ++i) {
                                const int x = corner.first + i, y = corner.second + j;
                                if (!clip.contains(x, y)) continue;
                                uint8_t& p = expected[size_t(y) * w + x];
                                const uint8_t s = block[12 + size_t(j) * b.width + i];
                                // With a screen pixel of 5, a block byte of 199 and 16 colours,
                                // action 0 gives 7, action 1 gives 5, action 2 gives 8 and action
                                // 4 gives 2. Replacement stores 199 unmasked. Action 1 needs no
                                // mask, because the pixel already lies within it.
                                if (action == 0) p = (p | s) & mask;
                                else if (action == 1) p = p & s;
                                else if (action == 2) p = ~s & mask;
                                else if (action == 4) p = (p ^ s) & mask;
                                else p = s;
                            }
                        EXPECT_EQ(first_difference(raster, expected), "");
                    }
                }
            }
        }
    }
}

// One row of text in a text window set anywhere, also partly or wholly off
// the screen (through the drawing state, which takes any window): each cell
// on the screen holds the glyph bit by bit, cells off it leave every pixel
// alone, and nothing wraps into the next row.
TEST(RasterSpans, GlyphCellsMatchTheFontBitByBit) {
    // Mixes printable characters with codes from both ends of the byte range. The escape \xDB ends
    // before the g, which is no hexadecimal digit.
    const std::string text = "A\xDBg \x01\xFF~";
    const int length = int(text.size());
    for (int16_t mode : {0x12, 0x10, 0x0E, 4, 6}) {
        const Raster base = patterned_screen(mode);
        const dev::VideoConfig c = base.config();
        const int w = c.width, columns = c.text_columns, rows = c.text_rows;
        struct Place {
            const char* name;
            int row, column;  // screen cell of the first character
        };
        // Cells are counted from 1. "past the left edge" starts at column -2, so three of the
        // seven characters fall off the screen and the rest begin at column 1.
        const Place places[] = {
            {"top left", 1, 1},
            {"bottom right", rows, columns - length + 1},
            {"past the right edge", rows / 2, columns - 2},
            {"past the left edge", 3, -2},
            {"above the screen", 0, 4},
            {"below the screen", rows + 1, 4},
        };
        for (const Place& place : places) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << place.name);
            Raster raster = base;
            // set_text_window clamps to the text grid, so a window off the screen has to be set
            // through the saved state: read it, change the text fields, write it back.
            Raster::DrawState state = raster.draw_state();
            state.text_top = state.text_bottom = place.row;
            state.text_left = place.column;
            // The window is exactly as wide as the text and wrap is off, so the whole string stays
            // on one row.
            state.text_right = place.column + length - 1;
            state.text_row = state.text_column = 1;
            state.text_wrap = false;
            raster.set_draw_state(state);
            raster.set_text_color(14);
            raster.set_bk_color(1);
            raster.output_text(text);
            // Read back because 14 is above the range of the modes with 4 and 2 colours; the
            // expectation uses the colour really selected.
            const int fg = raster.get_text_color(), bg = 1;
            const dev::Font font = dev::font_for_height(c.cell_height);
            std::vector<uint8_t> expected = copy_pixels(base);
            for (int i = 0; i < length; ++i) {
                const int column = place.column + i;
                // Characters off the grid are skipped one by one, so those of the same string that
                // are on the screen are still expected.
                if (column < 1 || column > columns || place.row < 1 || place.row > rows) continue;
                // char may be signed, and a code such as 0xDB would then index in front of the
                // glyph table.
                const uint8_t code = uint8_t(text[size_t(i)]);
                for (int gy = 0; gy < c.cell_height; ++gy)
                    for (int gx = 0; gx < c.cell_width; ++gx) {
                        const bool on = font.glyphs[code * font.height + gy] & (0x80 >> gx);
                        const int x = (column - 1) * c.cell_width + gx;
                        const int y = (place.row - 1) * c.cell_height + gy;
                        // Set and unset bits both write a pixel, so the pattern under a visible
                        // cell has to disappear completely.
                        expected[size_t(y) * w + x] = uint8_t(on ? fg : bg);
                    }
            }
            EXPECT_EQ(first_difference(raster, expected), "");
        }
    }
}

}  // namespace

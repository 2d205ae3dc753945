// figtool export: the SVG holds the records' paths and curves where the
// editor's mapping puts them; SVG and PDF, rendered by other programs, put
// ink where the editor's raster puts pixels; --pixel is the raster itself.
#include <cairo.h>
#include <dlfcn.h>
#include <expat.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"
#include "session.h"

namespace {

using namespace figtool_test;

struct Pt {
    double x, y;
};

// A failed parse is recorded but does not stop the test, since ASSERT cannot be used in a function
// that returns a value. The elements read so far come back, so callers check the size before they
// index.
std::vector<SvgElement> svg_elements(const std::string& svg) {
    const SvgRead read = read_svg(svg);
    EXPECT_TRUE(read.parsed) << "the SVG is well-formed XML";
    return read.elements;
}

// One command of a path: its letter and the point it ends at.
struct Step {
    char command;
    Pt end;
};

// M x y, L x y, A rx ry rotation large sweep x y: each letter becomes a
// token of its own, its numbers follow.
std::vector<Step> path_steps(const std::string& d) {
    // Letters may touch the numbers around them, which would stop the stream from splitting them:
    // "M8 258L508 8" is spread to " M 8 258 L 508 8". Only these three absolute commands are
    // known, and numbers have to be separated by white space.
    std::string spaced;
    for (char c : d) {
        const bool letter = c == 'M' || c == 'L' || c == 'A';
        if (letter) spaced += ' ';
        spaced += c;
        if (letter) spaced += ' ';
    }
    std::vector<Step> steps;
    std::istringstream in(spaced);
    std::string token;
    while (in >> token) {
        const char c = token[0];
        double skip = 0;
        // An arc has five numbers before its end point: two radii, the rotation and two flags.
        // They are skipped here, so that the end is read alike for each command; the arc test
        // reads them itself.
        if (c == 'A')
            for (int i = 0; i < 5; ++i) in >> skip;
        Pt p{0, 0};
        in >> p.x >> p.y;
        steps.push_back({c, p});
    }
    return steps;
}

// The points of a polyline's points attribute.
std::vector<Pt> polyline_points(const std::string& points) {
    // With commas turned into spaces, "8,258 508,8" and "8 258 508 8" give the same points.
    // Reading stops at the first thing that is not a number, so callers compare the count of
    // points too.
    std::string spaced = points;
    for (char& c : spaced)
        if (c == ',') c = ' ';
    std::vector<Pt> out;
    std::istringstream in(spaced);
    Pt p{0, 0};
    while (in >> p.x >> p.y) out.push_back(p);
    return out;
}

// The editor's figure window mapping of a world point to a picture point
// (pixel centres at .5), taken from the editor started in this process.
Pt window_point(double wx, double wy) {
    // The device bounds are both inclusive, so w is the distance between the first and the last
    // pixel centre, one less than the width in pixels. min_x lands on 0.5 and max_x on w + 0.5.
    // World y grows upwards and picture y downwards, so max_y lands on 0.5.
    const GWINDOW& g = gwindows[1];
    const double w = g.dev_right - g.dev_left, h = g.dev_bottom - g.dev_top;
    return {(wx - g.min_x) / (g.max_x - g.min_x) * w + 0.5,
            (g.max_y - wy) / (g.max_y - g.min_y) * h + 0.5};
}

// Picture units for one world unit, taken from the horizontal axis. The tests use it for heights
// and vertical radii as well, which holds as long as the window has the same scale both ways.
double window_scale() {
    const GWINDOW& g = gwindows[1];
    return (g.dev_right - g.dev_left) / (g.max_x - g.min_x);
}

class ExportTest : public test_support::EditorTest<> {
protected:
    test_support::TempDir dir{"figtool_export"};

    // Stores one figure at scale 1 (so that the window shows its points as
    // stored) and exports it.
    Outcome export_figure(const std::vector<FIG_DETAIL>& elements, const std::string& out,
                          std::vector<std::string> options = {"--view"}) {
        // The slots of -1 ask for the allotment. f.fig is written anew at each call, so one test
        // can export several shapes in turn. Options replace the default --view rather than add to
        // it: an empty list gives the fitted picture.
        write_figures_file("f.fig", {{"F", elements, 0, -1, 1.0f}});
        std::vector<std::string> args{"export", "f.fig", "F", "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        return run_figtool(args);
    }

    std::vector<SvgElement> exported(const std::vector<FIG_DETAIL>& elements,
                                     std::vector<std::string> options = {"--view"}) {
        const Outcome run = export_figure(elements, "f.svg", options);
        EXPECT_EQ(run.status, 0) << run.err;
        const auto bytes = file_bytes("f.svg");
        return svg_elements(std::string(bytes.begin(), bytes.end()));
    }
};

// Stored coordinates are floats and the SVG holds decimal text, while the expected points are
// computed in double, so they agree to a hundredth of a picture unit and not exactly.
void expect_near(Pt a, Pt b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 0.01) << what;
    EXPECT_NEAR(a.y, b.y, 0.01) << what;
}

TEST_F(ExportTest, SvgLinesAreOnePolylineOrRectangleEach) {
    {
        SCOPED_TRACE("line");
        const std::vector<FIG_DETAIL> line = line_figure();
        const std::vector<SvgElement> e = exported(line);
        ASSERT_EQ(e.size(), 1u);
        ASSERT_EQ(e[0].name, "polyline");
        // The move and the two draws have to come out as one polyline with a vertex for each, in
        // the stored order.
        const std::vector<Pt> points = polyline_points(e[0].attributes.at("points"));
        ASSERT_EQ(points.size(), line.size());
        for (size_t i = 0; i < points.size(); ++i)
            expect_near(points[i], window_point(line[i].x, line[i].y), "vertex");
    }
    {
        SCOPED_TRACE("rectangle");
        // Five elements that come back to their start along the axes are recognised as a
        // rectangle, and so give a rect where other lines give a polyline.
        const std::vector<SvgElement> e = exported(rectangle_figure());
        ASSERT_EQ(e.size(), 1u);
        ASSERT_EQ(e[0].name, "rect");
        // (-0.2, -0.1) to (0.3, 0.2): the top left corner is (-0.2, 0.2).
        expect_near({e[0].number("x"), e[0].number("y")}, window_point(-0.2, 0.2), "corner");
        // The sides are 0.3 - (-0.2) = 0.5 and 0.2 - (-0.1) = 0.3 world units.
        EXPECT_NEAR(e[0].number("width"), 0.5 * window_scale(), 0.01);
        EXPECT_NEAR(e[0].number("height"), 0.3 * window_scale(), 0.01);
    }
}

TEST_F(ExportTest, SvgCurvesAreCirclesEllipsesAndArcPaths) {
    struct Case {
        const char* kind;
        std::vector<FIG_DETAIL> elements;
        const char* element;
        double cx, cy, rx, ry;  // world
    };
    // The circle is stored as its centre and a radius in x. The ellipse is stored as two corners,
    // (-0.3, -0.1) and (0.2, 0.15): their middle is (-0.05, 0.025) and half the sides are 0.25 and
    // 0.125.
    const Case cases[] = {
        {"circle", circle_figure(), "circle", 0.05, -0.02, 0.15, 0.15},
        {"ellipse", ellipse_figure(), "ellipse", -0.05, 0.025, 0.25, 0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::vector<SvgElement> e = exported(c.elements);
        ASSERT_EQ(e.size(), 1u);
        ASSERT_EQ(e[0].name, c.element);
        expect_near({e[0].number("cx"), e[0].number("cy")}, window_point(c.cx, c.cy), "centre");
        // A circle element has a single r, which is held against both radii. An attribute that is
        // missing reads as NaN and fails the comparison instead of passing as 0.
        const bool round = std::string(c.element) == "circle";
        EXPECT_NEAR(e[0].number(round ? "r" : "rx"), c.rx * window_scale(), 0.01);
        EXPECT_NEAR(e[0].number(round ? "r" : "ry"), c.ry * window_scale(), 0.01);
    }
}

// An arc from 0 to 135 degrees, radius 0.2 about the origin. The window
// shows what the screen shows: the dots on the rays after its second
// corner and its start, then the arc; a fitted picture the arc alone.
TEST_F(ExportTest, ArcsAreArcPathsWithTheScreensDotsOnlyInTheWindow) {
    const double r = 0.2;
    // Angles are counter-clockwise from the positive x axis in world terms; window_point does the
    // flip of y.
    const auto on_arc = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return window_point(r * std::cos(a), r * std::sin(a));
    };
    const std::vector<SvgElement> view = exported(arc_figure());
    ASSERT_EQ(view.size(), 3u);
    EXPECT_EQ(view[0].name, "circle");
    // The second corner (0.2, -0.2) lies on the ray at -45 degrees, about 0.28 from the centre.
    // The dot is on that ray but at the radius, near (0.141, -0.141).
    expect_near({view[0].number("cx"), view[0].number("cy")}, on_arc(-45),
                "dot towards the second corner");
    EXPECT_EQ(view[1].name, "circle");
    expect_near({view[1].number("cx"), view[1].number("cy")}, on_arc(0), "dot at the start");
    ASSERT_EQ(view[2].name, "path");
    const std::string d = view[2].attributes.at("d");
    const std::vector<Step> steps = path_steps(d);
    ASSERT_EQ(steps.size(), 2u) << d;
    EXPECT_EQ(steps[0].command, 'M');
    expect_near(steps[0].end, on_arc(0), "starts on its start ray");
    EXPECT_EQ(steps[1].command, 'A');
    expect_near(steps[1].end, on_arc(135), "ends on its end ray");
    // Radii, no rotation, the small arc, counter-clockwise as seen (the
    // negative-angle direction when y grows downwards).
    std::istringstream a(d.substr(d.find('A') + 1));
    // The last three start at -1, a value the checks refuse, so a number missing from the end of
    // the path does not pass for the expected 0.
    double rx = 0, ry = 0, rotation = -1, large = -1, sweep = -1;
    a >> rx >> ry >> rotation >> large >> sweep;
    EXPECT_NEAR(rx, r * window_scale(), 0.01);
    EXPECT_NEAR(ry, r * window_scale(), 0.01);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(large, 0);
    EXPECT_EQ(sweep, 0);

    const std::vector<SvgElement> fitted = exported(arc_figure(), {});
    ASSERT_EQ(fitted.size(), 1u);
    EXPECT_EQ(fitted[0].name, "path");
}

// Fitted to the box of the elements: the longer side 640, margin 8, centred.
TEST_F(ExportTest, FittedPictureFramesTheFigureWithItsMargin) {
    // The scale is (566 - 2 x 8) / 0.55 = 1000, so the height is 0.35 x 1000 + 16 = 366. A point
    // goes to ((x + 0.3) x 1000 + 8, (0.15 - y) x 1000 + 8): (-0.3, -0.1) becomes (8, 258). Unlike
    // in the window mapping, no half pixel is added.
    const Outcome run =
        export_figure(line_figure(), "fit.svg", {"--width", "566", "--margin", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto bytes = file_bytes("fit.svg");
    const std::string svg(bytes.begin(), bytes.end());
    // Box 0.55 x 0.35 world units; 550 units of picture across: 1000 per unit.
    EXPECT_NE(svg.find("width=\"566px\" height=\"366px\""), std::string::npos) << svg;
    const std::vector<Pt> points = polyline_points(svg_elements(svg).at(0).attributes.at("points"));
    ASSERT_EQ(points.size(), 3u);
    expect_near(points[0], {8, 258}, "(-0.3, -0.1)");
    expect_near(points[1], {508, 8}, "(0.2, 0.15)");
    expect_near(points[2], {558, 358}, "(0.25, -0.2)");
}

// ---- ink against the editor's raster ----------------------------------------------------

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB; transparent pixels are white
    // Outside the picture everything is white, which lets unmatched search around a pixel at the
    // edge without checking bounds.
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
        return rgb[static_cast<size_t>(y) * width + x];
    }
};

// A file that cannot be read gives an image of 0 x 0, which the callers' checks of size and ink
// then turn down.
Image read_png(const std::string& path) {
    Image image;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        image.width = cairo_image_surface_get_width(s);
        image.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        // Cairo leaves the top byte of a pixel undefined in its format without alpha, so
        // transparency is looked at only for ARGB32.
        const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                // The stride is in bytes and may be more than width x 4, so the row is found by
                // bytes before it is read as 32-bit pixels.
                const uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                const bool clear = alpha && (p >> 24) < 128;
                image.rgb.push_back(clear ? 0xFFFFFF : p & 0xFFFFFF);
            }
    }
    cairo_surface_destroy(s);
    return image;
}

// Red alone decides, which is enough for black ink on white: smoothed edges are grey, with red,
// green and blue alike, and count as ink from half way down.
bool dark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 128; }

// Pixels of `marked` without a pixel of `in` within `reach`.
int unmatched(const Image& marked, bool (*is_marked)(uint32_t), const Image& in,
              bool (*is_ink)(uint32_t), int reach) {
    int missing = 0;
    for (int y = 0; y < marked.height; ++y)
        for (int x = 0; x < marked.width; ++x) {
            if (!is_marked(marked.at(x, y))) continue;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx)
                    found = is_ink(in.at(x + dx, y + dy));
            missing += !found;
        }
    return missing;
}

// The figure's own pixels in the editor's window: its line colour.
bool figure_pixel(uint32_t rgb) { return rgb == dev::palette_rgb(0x12, test_support::LINE_COLOUR); }

int count(const Image& image, bool (*is)(uint32_t)) {
    int n = 0;
    for (uint32_t p : image.rgb) n += is(p);
    return n;
}

TEST_F(ExportTest, RenderedSvgAndPdfInkWhereTheRasterDraws) {
    struct Case {
        const char* kind;
        std::vector<FIG_DETAIL> elements;
    };
    const Case cases[] = {{"line", line_figure()},
                          {"rectangle", rectangle_figure()},
                          {"circle", circle_figure()},
                          {"arc", arc_figure()},
                          {"ellipse", ellipse_figure()}};
    // The vector pictures are black on white so that dark can find their ink. The raster keeps the
    // editor's own colours, hence a different test of a pixel for each side.
    const std::vector<std::string> style{"--view", "--background", "white", "--color", "black"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_EQ(export_figure(c.elements, "raster.png", {"--pixel"}).status, 0);
        ASSERT_EQ(export_figure(c.elements, "f.svg", style).status, 0);
        ASSERT_EQ(export_figure(c.elements, "f.pdf", style).status, 0);
        // The renderers rsvg-convert and pdftoppm have to be installed; without them the command
        // fails and the test stops here.
        ASSERT_EQ(std::system("rsvg-convert -o svg.png f.svg"), 0);
        // At 72 dots per inch one PDF point becomes one pixel, so the page has the size of the
        // raster. With -singlefile the output is pdf.png, without a page number.
        ASSERT_EQ(std::system("pdftoppm -png -r 72 -singlefile f.pdf pdf"), 0);
        const Image raster = read_png("raster.png");
        // Guards the comparisons below, which would find nothing unmatched between two blank
        // pictures.
        ASSERT_GT(count(raster, figure_pixel), 20);
        for (const char* rendered : {"svg.png", "pdf.png"}) {
            SCOPED_TRACE(rendered);
            const Image vector = read_png(rendered);
            // Equal sizes come first, because unmatched compares pixels at the same coordinates
            // and scales nothing.
            ASSERT_EQ(vector.width, raster.width);
            ASSERT_EQ(vector.height, raster.height);
            ASSERT_GT(count(vector, dark), 20);
            EXPECT_EQ(unmatched(raster, figure_pixel, vector, dark, 2), 0)
                << "every raster pixel has ink near it";
            EXPECT_EQ(unmatched(vector, dark, raster, figure_pixel, 2), 0)
                << "all ink lies near raster pixels";
        }
    }
}

// ---- --pixel ----------------------------------------------------------------------------

TEST_F(ExportTest, PixelPngIsTheEditorsFigureWindow) {
    struct Case {
        const char* kind;
        std::vector<FIG_DETAIL> elements;
        float scale, origin_x, origin_y;
    };
    const Case cases[] = {
        {"line", line_figure(), 1.0f, 0.0f, 0.0f},
        {"arc at its scale", arc_figure(), 0.5f, 0.1f, -0.05f},
        {"circle, default scale", circle_figure(), 0.1f, 0.0f, 0.0f},
        {"ellipse, scale 2", ellipse_figure(), 2.0f, 0.0f, 0.1f},
        {"empty", {}, 1.0f, 0.02f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        write_figures_file("f.fig", {{"F", c.elements, 0, -1, c.scale, c.origin_x, c.origin_y}});
        const Outcome run = run_figtool({"export", "f.fig", "f", "-o", "pixel.png", "--pixel"});
        ASSERT_EQ(run.status, 0) << run.err;

        // The same figure in this process's editor: loaded, then displayed.
        std::snprintf(figures_file_name, sizeof figures_file_name, "f.fig");
        ASSERT_EQ(open_figures_file(0), 0);
        ASSERT_EQ(load_figure("F"), 0);
        editing_session.carried = {};  // nothing carried from the case before, as figtool draws
        redraw_figure(current_figure.scale, 0.0, 0.0);
        close_figures_file();

        const GWINDOW& g = gwindows[1];
        const Image png = read_png("pixel.png");
        ASSERT_EQ(png.width, g.dev_right - g.dev_left + 1);
        ASSERT_EQ(png.height, g.dev_bottom - g.dev_top + 1);
        int differences = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                const auto index =
                    static_cast<uint8_t>(test_support::pixel(g.dev_left + x, g.dev_top + y));
                differences += png.at(x, y) != dev::palette_rgb(0x12, index);
            }
        EXPECT_EQ(differences, 0);
    }
}

// ---- what cannot be drawn ------------------------------------------------------------------

TEST_F(ExportTest, EmptyFiguresAndUndrawableElementsAreSaidOnStandardError) {
    // The empty figure takes just a header of 36 bytes, so the details of ODD start at 36 + 36 =
    // 72 and its elements 2 and 3 are at 82 and 92, the offsets in the warnings.
    write_figures_file("f.fig", {{"EMPTY", {}},
                                 {"ODD",
                                  {{DETAIL_MOVE, 0.0f, 0.0f},
                                   {DETAIL_DRAW, NAN, 0.1f},
                                   {12, 0.1f, 0.1f},
                                   {DETAIL_DRAW, 0.1f, 0.1f}}}});
    Outcome run = run_figtool({"export", "f.fig", "empty", "-o", "e.svg"});
    // An empty figure is a warning and not a failure: a picture is still written, and with no box
    // to fit it gets 640 x 480.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "figtool: f.fig: warning: figure EMPTY is empty: e.svg is an empty picture\n");
    const auto bytes = file_bytes("e.svg");
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("width=\"640px\" height=\"480px\""),
              std::string::npos);

    run = run_figtool({"export", "f.fig", "odd", "-o", "o.svg"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lines(run.err),
              (std::vector<std::string>{
                  "figtool: f.fig: offset 82: warning: figure ODD, element 2: coordinates that are "
                  "not finite; left out",
                  "figtool: f.fig: offset 92: warning: figure ODD, element 3: unknown element type "
                  "12; left out"}));
    const auto svg = file_bytes("o.svg");
    const std::vector<SvgElement> e = svg_elements(std::string(svg.begin(), svg.end()));
    // The two bad elements are dropped without breaking the path, so the last draw joins up with
    // the move. Two points make a line, where three made a polyline.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].name, "line") << "one line, from the move to the last draw";
}

TEST_F(ExportTest, AllWritesEveryLiveFigureUnderASafeName) {
    // Each figure tests one rule: GONE is superseded and left out, the slash in a/b would name a
    // folder and becomes an underscore, and plan would collide with PLAN where file names ignore
    // case, so it gets a number.
    write_figures_file("f.fig", {{"PLAN", line_figure()},
                                 {"GONE", circle_figure(), 1},
                                 {"a/b", circle_figure()},
                                 {"plan", arc_figure()}});
    const Outcome run = run_figtool({"export", "f.fig", "--all", "pictures", "--format", "pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("pictures"))
        names.push_back(entry.path().filename().string());
    // A folder is listed in no particular order. Sorted by bytes, capitals come before small
    // letters, which puts PLAN.pdf first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PLAN.pdf", "a_b.pdf", "plan-2.pdf"}));
}

// A name taken already, by a figure before or by the number given to one,
// gets the next number not taken, in file order, letters compared without
// case.
TEST_F(ExportTest, AllNumbersEachNameTakenAlready) {
    struct Case {
        std::vector<std::string> figures;
        std::vector<std::string> pictures;  // of each figure, in order
    };
    const Case cases[] = {
        {{"a", "a", "a-2"}, {"a", "a-2", "a-2-2"}},
        {{"a-2", "a", "a"}, {"a-2", "a", "a-3"}},
        {{"x", "X", "x-2", "x", "X"}, {"x", "X-2", "x-2-2", "x-3", "X-4"}},
        {{"", "figure", ""}, {"figure", "figure-2", "figure-3"}},
        {{"a b", "a_b", "a/b"}, {"a_b", "a_b-2", "a_b-3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.figures));
        // Figure i is a polyline of i + 3 points: its picture tells it.
        std::vector<StoredFigure> figures;
        for (size_t i = 0; i < c.figures.size(); ++i) {
            std::vector<FIG_DETAIL> points{{DETAIL_MOVE, 0.0f, 0.0f}};
            for (size_t k = 1; k < i + 3; ++k)
                points.push_back({DETAIL_DRAW, 0.1f * static_cast<float>(k), k % 2 ? 0.1f : 0.0f});
            figures.push_back({c.figures[i], points});
        }
        write_figures_file("f.fig", figures);
        std::filesystem::remove_all("pictures");
        const Outcome run = run_figtool({"export", "f.fig", "--all", "pictures"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("pictures"), {}),
                  static_cast<long>(c.pictures.size()));
        for (size_t i = 0; i < c.pictures.size(); ++i) {
            SCOPED_TRACE(c.pictures[i]);
            const auto svg = file_bytes("pictures/" + c.pictures[i] + ".svg");
            const std::vector<SvgElement> e = svg_elements(std::string(svg.begin(), svg.end()));
            ASSERT_EQ(e.size(), 1u);
            const std::string points = e[0].attributes.at("points");
            EXPECT_EQ(static_cast<size_t>(std::count(points.begin(), points.end(), ',')), i + 3);
        }
    }
}

// The picture (some kilobytes) cannot be written, its message can.
TEST_F(ExportTest, FailedWriteLeavesTheOldPicture) {
    std::vector<FIG_DETAIL> zigzag{{DETAIL_MOVE, 0.0f, 0.0f}};
    for (int i = 1; i < MAX_DETAILS; ++i)
        zigzag.push_back({DETAIL_DRAW, 0.003f * static_cast<float>(i), i % 2 ? 0.1f : -0.1f});
    write_figures_file("f.fig", {{"F", zigzag}});
    for (const char* out : {"keep.svg", "keep.eps", "keep.pdf", "keep.png"}) {
        SCOPED_TRACE(out);
        put_bytes(out, {'o', 'l', 'd'});
        const Outcome run =
            run_figtool({"export", "f.fig", "f", "-o", out}, "trap '' XFSZ; ulimit -f 1;");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(file_bytes(out), (std::vector<uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2)
            << "no temporary file left";
        std::filesystem::remove(out);
    }
}

}  // namespace

namespace {

// ---- what each command maps ----------------------------------------------------------------

// figtool maps each picture library only when a picture needs it: cairo to
// draw the pixels of a PNG, libpng to write a PNG, zlib to compress a PDF
// (and for libpng). The text commands and pictures start without them.
TEST_F(ExportTest, EachPictureLoadsOnlyTheLibrariesItUses) {
    write_figures_file("f.fig", {{"F", line_figure(), 0, -1, 1.0f}});
    struct Case {
        std::vector<std::string> args;
        bool cairo, png, zlib;
    };
    const Case cases[] = {
        {{"list", "f.fig"}, false, false, false},
        {{"check", "f.fig"}, false, false, false},
        {{"export", "f.fig", "F", "-o", "f.svg"}, false, false, false},
        {{"export", "f.fig", "F", "-o", "f.eps"}, false, false, false},
        {{"export", "f.fig", "F", "-o", "f.pdf"}, false, false, true},
        {{"export", "f.fig", "F", "-o", "p.png", "--pixel"}, false, true, true},
        {{"export", "f.fig", "F", "-o", "f.png"}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The dynamic loader names each library it opens.
        const Outcome run = run_figtool(c.args, "export LD_DEBUG=files;");
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(run.err.find("file=libc.so.6"), std::string::npos) << "the loader's report";
        EXPECT_EQ(run.err.find("file=libcairo.so.2") != std::string::npos, c.cairo);
        EXPECT_EQ(run.err.find("file=libpng16.so.16") != std::string::npos, c.png);
        EXPECT_EQ(run.err.find("file=libz.so.1") != std::string::npos, c.zlib);
        // The C++ runtime is linked in (a sanitizer's runtime brings its own).
        if (run.err.find("file=libasan") == std::string::npos) {
            EXPECT_EQ(run.err.find("file=libstdc++"), std::string::npos);
        }
    }
}

// Without a library a picture loads, that picture is a failure said on
// standard error, and the picture that was there stays; the pictures that
// need it not are written. A library that is none of them (expat) stands
// in for it, found first by the loader.
TEST_F(ExportTest, APictureWithoutItsLibraryFailsAndKeepsTheOldPicture) {
    write_figures_file("f.fig", {{"F", line_figure(), 0, -1, 1.0f}});
    Dl_info expat{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&XML_ParserCreate), &expat), 0);
    ASSERT_NE(expat.dli_fname, nullptr);
    struct Failing {
        std::vector<std::string> args;  // after the file and the figure
        const char* said;
    };
    struct Case {
        const char* library;
        std::vector<Failing> failing;
        std::vector<std::vector<std::string>> written;
    };
    const std::vector<Case> cases = {
        {"libcairo.so.2",
         {{{"-o", "keep.png"}, "cannot draw a PNG"}},
         {{"-o", "f.svg"}, {"-o", "f.eps"}, {"-o", "f.pdf"}, {"-o", "p.png", "--pixel"}}},
        {"libpng16.so.16",
         {{{"-o", "keep.png", "--pixel"}, "cannot write a PNG: libpng16.so.16 has no png_"},
          {{"-o", "keep.png"}, "cannot draw a PNG"}},
         {{"-o", "f.svg"}, {"-o", "f.eps"}, {"-o", "f.pdf"}}},
        {"libz.so.1",
         {{{"-o", "keep.pdf"}, "cannot write a PDF: libz.so.1 has no deflate"},
          {{"-o", "keep.png", "--pixel"}, "cannot write a PNG without libpng"}},
         {{"-o", "f.svg"}, {"-o", "f.eps"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        std::filesystem::remove_all("libs");
        std::filesystem::create_directory("libs");
        std::filesystem::copy_file(expat.dli_fname, std::string("libs/") + c.library);
        const std::string stand_in =
            "export LD_LIBRARY_PATH='" + std::filesystem::absolute("libs").string() + "';";
        for (const Failing& f : c.failing) {
            SCOPED_TRACE(f.args.back());
            std::vector<std::string> args = {"export", "f.fig", "F"};
            args.insert(args.end(), f.args.begin(), f.args.end());
            put_bytes(f.args[1], {'o', 'l', 'd'});
            const Outcome run = run_figtool(args, stand_in);
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(f.said), std::string::npos) << run.err;
            EXPECT_EQ(file_bytes(f.args[1]), (std::vector<uint8_t>{'o', 'l', 'd'}));
        }
        for (const std::vector<std::string>& w : c.written) {
            SCOPED_TRACE(w.back());
            std::vector<std::string> args = {"export", "f.fig", "F"};
            args.insert(args.end(), w.begin(), w.end());
            const Outcome run = run_figtool(args, stand_in);
            EXPECT_EQ(run.status, 0) << run.err;
        }
    }
}

}  // namespace

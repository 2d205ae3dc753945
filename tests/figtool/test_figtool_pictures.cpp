// figtool's pictures for documents: what each format holds (one SVG element
// per figure element, the figure's name, the resolution, palette pixels),
// sizes and margins, curves far larger than the picture, reproducible
// bytes, and the figure window drawn without the editor.
#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor_support.h"
#include "figtool_support.h"
#include "figure_window.h"
#include "picture.h"
#include "picture_pdf.h"
#include "png_file.h"

namespace {

using namespace figtool_test;

// Takes the file's bytes as they are, so the text searches below also work on binary output such
// as a PDF, where zero bytes may occur.
std::string text_of(const std::string& path) {
    const auto bytes = file_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Pixels of a PNG through cairo: 0xAARRGGBB, premultiplied.
struct Pixels {
    // Both stay 0 when the picture could not be read, so a check on the width also catches a
    // missing or broken file.
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    // Row by row from the top left, with no bounds check: x must be below width and y below
    // height.
    uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
    int alpha(int x, int y) const { return static_cast<int>(at(x, y) >> 24); }
};

// Returns an empty Pixels, 0 by 0, when cairo cannot load the file; it reports no failure itself,
// so callers have to check the size.
Pixels read_pixels(const std::string& path) {
    Pixels p;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // Cairo wants a surface flushed before its memory is read directly.
        cairo_surface_flush(s);
        p.width = cairo_image_surface_get_width(s);
        p.height = cairo_image_surface_get_height(s);
        // A PNG without transparency loads as RGB24, whose top byte means nothing. It is filled
        // with 0xFF below, so that alpha() reads 255 for such pictures.
        const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // The stride counts bytes and may be more than four times the width, so the row is
                // found in bytes first and only then indexed as 32-bit pixels.
                const uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                p.argb.push_back(alpha ? v : v | 0xFF000000u);
            }
    }
    // Needed after a failed load too: cairo then hands back a surface in an error state, not a
    // null pointer.
    cairo_surface_destroy(s);
    return p;
}

// The chunks of a PNG file: their types in order and the data of each.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Walks the file by the lengths the chunks state and does not check their CRCs. Input shorter than
// the signature gives an empty list.
std::vector<Chunk> png_chunks(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    // The first 8 bytes are the PNG signature. A chunk is 4 bytes of length, 4 of type, the data
    // and 4 of CRC, so 12 bytes must remain even for a chunk without data.
    for (size_t i = 8; i + 12 <= png.size();) {
        const size_t n =
            size_t{png[i]} << 24 | size_t{png[i + 1]} << 16 | size_t{png[i + 2]} << 8 | png[i + 3];
        // A length that runs past the end stops the walk; the chunks found before it are still
        // returned.
        if (i + 12 + n > png.size()) break;
        chunks.push_back({std::string(png.begin() + i + 4, png.begin() + i + 8),
                          std::vector<uint8_t>(png.begin() + i + 8, png.begin() + i + 8 + n)});
        // IHDR, with 13 bytes of data, begins at 8 and takes 25 bytes, so the next chunk begins at
        // 33.
        i += 12 + n;
    }
    return chunks;
}

// PNG numbers have their most significant byte first. The caller must make sure that four bytes
// exist from the given place on.
uint32_t be32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

class PicturesTest : public ::testing::Test {
protected:
    test_support::TempDir dir{"figtool_pictures"};

    // Writes f.fig anew with this one figure and exports it by name, so each call replaces the
    // figure of the call before. The options go last on the command line. The outcome is returned
    // unchecked, since some tests expect a refusal.
    Outcome export_one(const std::vector<FIG_DETAIL>& elements, const std::string& out,
                       const std::vector<std::string>& options = {}, float scale = 1.0f,
                       const std::string& name = "F") {
        write_figures_file("f.fig", {{name, elements, 0, -1, scale}});
        std::vector<std::string> args{"export", "f.fig", name, "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        return run_figtool(args);
    }

    // Exports to f.svg and reads it back. It uses EXPECT rather than ASSERT because gtest's ASSERT
    // macros return without a value, which a function with a result cannot do. After a failure the
    // test therefore goes on with whatever was read.
    std::vector<SvgElement> svg_of(const std::vector<FIG_DETAIL>& elements,
                                   const std::vector<std::string>& options = {}) {
        const Outcome run = export_one(elements, "f.svg", options);
        EXPECT_EQ(run.status, 0) << run.err;
        const SvgRead read = read_svg(text_of("f.svg"));
        EXPECT_TRUE(read.parsed);
        return read.elements;
    }
};

// Puts the records one after another in the order given, which is also the drawing order the
// element names are compared in.
std::vector<FIG_DETAIL> joined(std::vector<std::vector<FIG_DETAIL>> parts) {
    std::vector<FIG_DETAIL> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---- one element per figure element ------------------------------------------------------

TEST_F(PicturesTest, SvgHasOneElementForEachElementOfTheFigure) {
    struct Case {
        const char* kind;
        std::vector<FIG_DETAIL> elements;
        std::vector<std::string> names;
    };
    // Thirty elements in 99 records: six lines, five rectangles, seven
    // circles, six arcs and six ellipses.
    std::vector<FIG_DETAIL> thirty;
    // The part is a copy that keeps its shift from one round to the next: the first copy added has
    // 0.01 on x, the third 0.03. Repeated elements therefore differ, and none can pass as a
    // duplicate of another.
    const auto add = [&](std::vector<FIG_DETAIL> part, int times) {
        for (int i = 0; i < times; ++i) {
            for (FIG_DETAIL& e : part) e.x += 0.01f;
            thirty.insert(thirty.end(), part.begin(), part.end());
        }
    };
    // 6 + 5 + 7 + 6 + 6 makes the thirty elements counted at the end.
    add(line_figure(), 6);
    add(rectangle_figure(), 5);
    add(circle_figure(), 7);
    add(arc_figure(), 6);
    add(ellipse_figure(), 6);
    // A path of one segment becomes a line and a longer one a polyline. A second move starts a new
    // element even where its line ends on a point already used.
    const Case cases[] = {
        {"line", line_figure(), {"polyline"}},
        {"one segment", {{DETAIL_MOVE, 0.0f, 0.0f}, {DETAIL_DRAW, 0.1f, 0.2f}}, {"line"}},
        {"rectangle", rectangle_figure(), {"rect"}},
        {"circle", circle_figure(), {"circle"}},
        {"arc", arc_figure(), {"path"}},
        {"ellipse", ellipse_figure(), {"ellipse"}},
        {"two lines from one point",
         joined({line_figure(), {{DETAIL_MOVE, -0.3f, -0.1f}, {DETAIL_DRAW, 0.0f, 0.3f}}}),
         {"polyline", "line"}},
        {"all kinds",
         joined(
             {line_figure(), rectangle_figure(), circle_figure(), arc_figure(), ellipse_figure()}),
         {"polyline", "rect", "circle", "path", "ellipse"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> names;
        // Collected in file order, so the comparison checks the order of the elements as well as
        // their kinds.
        for (const SvgElement& e : svg_of(c.elements)) names.push_back(e.name);
        EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(svg_of(thirty).size(), 30u) << "thirty elements, thirty objects";
}

TEST_F(PicturesTest, SvgTitleIsTheFiguresNameEscaped) {
    struct Case {
        const char* name;
        const char* title;  // UTF-8
    };
    // The titles are what an XML reader gives back, with the escapes undone. The byte 0xC9 is
    // U+00C9, two bytes in UTF-8: C3 89. The byte 0x1B may not occur in XML 1.0 even when escaped,
    // so it has to be replaced.
    const Case cases[] = {
        {"HOUSE", "HOUSE"},
        {"A&B<C>", "A&B<C>"},
        {"CAF\xC9", "CAF\xC3\x89"},    // the byte 0xC9 read as Latin-1
        {"X\x1BY", "X\xEF\xBF\xBDY"},  // a control byte: U+FFFD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scale is passed only to reach the name, the last parameter.
        ASSERT_EQ(export_one(line_figure(), "t.svg", {}, 1.0f, c.name).status, 0);
        const SvgRead read = read_svg(text_of("t.svg"));
        // A bare & or < from the name would make the file ill-formed, so parsing is checked before
        // the title is compared.
        ASSERT_TRUE(read.parsed) << text_of("t.svg");
        EXPECT_EQ(read.title, c.title);
    }
}

// ---- colours, backgrounds ----------------------------------------------------------------

TEST_F(PicturesTest, ColoursReachTheSvgStroke) {
    struct Case {
        const char* colour;
        const char* stroke;
        const char* opacity;  // nullptr: opaque, no attribute
    };
    // Three digits are doubled one by one, so f80 becomes ff8800. A fourth pair is the opacity:
    // 0x80 is 128 of 255, written 0.502, while ff is opaque and leaves the attribute out. The
    // colour names are not those of CSS, where red would be ff0000.
    const Case cases[] = {
        {"#f80", "#ff8800", nullptr},      {"#F80", "#ff8800", nullptr},
        {"#123456", "#123456", nullptr},   {"#ff880080", "#ff8800", "0.502"},
        {"#ff8800ff", "#ff8800", nullptr}, {"red", "#aa0000", nullptr},
        {"lightcyan", "#55ffff", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        ASSERT_EQ(export_one(line_figure(), "c.svg", {"--color", c.colour}).status, 0);
        const SvgRead read = read_svg(text_of("c.svg"));
        EXPECT_EQ(read.group.at("stroke"), c.stroke);
        // Looked up with find because the attribute may rightly be absent; the branches below read
        // its value only after ruling out the end of the map.
        const auto opacity = read.group.find("stroke-opacity");
        if (c.opacity == nullptr)
            EXPECT_EQ(opacity, read.group.end());
        else if (opacity != read.group.end())
            EXPECT_EQ(opacity->second, c.opacity);
        else
            ADD_FAILURE() << "no stroke-opacity";
    }
    // Wrong numbers of digits (two, four and seven), a digit that is not hexadecimal and a name
    // that is not known. Only the exit status counts here, as c.svg is left over from the cases
    // above.
    for (const char* bad : {"#f8", "#ff88", "#ff8800f", "#gg0000", "purple"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(export_one(line_figure(), "c.svg", {"--color", bad}).status, 2);
    }
}

// EPS and PDF are opaque by default (a document's page is white under
// them); "none" leaves them clear.
TEST_F(PicturesTest, EpsBackgroundIsWhiteUnlessToldOtherwise) {
    struct Case {
        std::vector<std::string> options;
        const char* fill;  // the colour of the page-filling rectangle, or nullptr
    };
    const Case cases[] = {
        {{}, "1 1 1 setrgbcolor"},
        {{"--background", "black"}, "0 0 0 setrgbcolor"},
        {{"--background", "none"}, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(export_one(line_figure(), "b.eps", c.options).status, 0);
        const std::vector<std::string> eps = lines(text_of("b.eps"));
        std::string box;
        // The number of lines stands for no rectfill found, since no index can reach it.
        size_t fill = eps.size();
        for (size_t i = 0; i < eps.size(); ++i) {
            // The prefix is 15 characters long, so what remains is just the four numbers of the
            // box.
            if (eps[i].rfind("%%BoundingBox: ", 0) == 0) box = eps[i].substr(15);
            if (eps[i].find("rectfill") != std::string::npos) fill = i;
        }
        if (c.fill == nullptr) {
            EXPECT_EQ(fill, eps.size()) << "no background";
            continue;
        }
        ASSERT_LT(fill, eps.size());
        // The line before the fill is read next, so the fill may not be the first line.
        ASSERT_GT(fill, 0u);
        // PostScript paints with the colour set last, so the colour must come directly before the
        // fill. The box can serve as the operands of rectfill, which are x, y, width and height,
        // because its lower left corner is 0 0.
        EXPECT_EQ(eps[fill - 1], c.fill);
        EXPECT_EQ(eps[fill], box + " rectfill") << "the whole bounding box";
    }
    // EPS has no transparency: a translucent line is mixed with what lies
    // under it.
    struct Mix {
        std::vector<std::string> options;
        const char* ink;
    };
    // 0x80 is an opacity of 0.502, which leaves 0.498 for what lies below. Red over the default
    // white gives 0.502 + 0.498 = 1 for red and 0.498 for green and blue. Over blue, red keeps
    // 0.502 and blue 0.498.
    const Mix mixes[] = {
        {{"--color", "#ff000080"}, "1 0.498 0.498 setrgbcolor"},
        {{"--color", "#ff000080", "--background", "#0000ff"}, "0.502 0 0.498 setrgbcolor"},
        {{"--color", "#00ff00"}, "0 1 0 setrgbcolor"},
    };
    for (const Mix& m : mixes) {
        SCOPED_TRACE(m.ink);
        ASSERT_EQ(export_one(line_figure(), "m.eps", m.options).status, 0);
        const std::vector<std::string> eps = lines(text_of("m.eps"));
        // The line that sets the pen is the landmark: the ink colour is expected directly before
        // it. This finds the stroke's colour and not that of the background.
        const auto width =
            std::find(eps.begin(), eps.end(), "1 setlinewidth 1 setlinecap 1 setlinejoin");
        ASSERT_NE(width, eps.end());
        ASSERT_NE(width, eps.begin());
        EXPECT_EQ(*(width - 1), m.ink);
    }
}

// ---- sizes, margins, lines ---------------------------------------------------------------

TEST_F(PicturesTest, WidthTakesUnits) {
    struct Case {
        const char* out;
        std::vector<std::string> options;
        int width;  // in the format's own units
    };
    // An inch is 96 pixels in SVG and 72 points in EPS, and a bare number is in the format's own
    // unit, so 300 stays 300 in both. In a PNG the resolution applies to lengths such as 1in,
    // giving 300 pixels at 300 dpi, but a width in px is kept whatever the resolution.
    const Case cases[] = {
        {"w.svg", {"--width", "300"}, 300},
        {"w.svg", {"--width", "300px"}, 300},
        {"w.svg", {"--width", "1in"}, 96},
        {"w.svg", {"--width", "72pt"}, 96},
        {"w.svg", {"--width", "2.54cm"}, 96},
        {"w.svg", {"--width", "25.4mm"}, 96},
        {"w.eps", {"--width", "1in"}, 72},
        {"w.eps", {"--width", "300"}, 300},
        {"w.eps", {"--width", "96px"}, 72},
        {"w.png", {"--width", "1in"}, 96},
        {"w.png", {"--width", "1in", "--dpi", "300"}, 300},
        {"w.png", {"--width", "120px", "--dpi", "300"}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.out) + " " + c.options[1]);
        const Outcome run = export_one(line_figure(), c.out, c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        // The output names have one letter before the dot, so cutting two characters leaves the
        // extension.
        const std::string ext = std::string(c.out).substr(2);
        if (ext == "svg") {
            EXPECT_NE(text_of(c.out).find("width=\"" + std::to_string(c.width) + "px\""),
                      std::string::npos);
        } else if (ext == "eps") {
            // The space after the width keeps 72 from matching a box 720 wide.
            EXPECT_NE(text_of(c.out).find("%%BoundingBox: 0 0 " + std::to_string(c.width) + " "),
                      std::string::npos);
        } else {
            EXPECT_EQ(read_pixels(c.out).width, c.width);
        }
    }
    // An unknown unit, a unit without a number, a negative width, zero, and one that is too large.
    for (const char* bad : {"3furlongs", "cm", "-2in", "0", "40000"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(export_one(line_figure(), "w.svg", {"--width", bad}).status, 2);
    }
}

TEST_F(PicturesTest, MarginMustLeaveRoom) {
    struct Case {
        const char* width;
        const char* margin;
        int status;
    };
    // The margin is taken off both sides. 100 with 49.5 leaves 1 and is accepted; 100 with 50
    // leaves nothing and is refused. Likewise 640 with 319 leaves 2, and with 320 nothing.
    const Case cases[] = {
        {"100", "49.5", 0}, {"100", "50", 2},  {"100", "60", 2},
        {"640", "319", 0},  {"640", "320", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " " + c.margin);
        EXPECT_EQ(
            export_one(line_figure(), "m.svg", {"--width", c.width, "--margin", c.margin}).status,
            c.status);
    }
}

// A rectangle in a fitted PNG whose scale makes it whole pixels high (0.3
// world units at 1000 pixels each): its sides one pixel wide, fully opaque;
// a wide line stays inside the picture.
TEST_F(PicturesTest, PngLinesLandOnPixelsAndWideLinesStayInside) {
    // With a margin of 8 on each side, 516 leaves 500 pixels for the rectangle.
    ASSERT_EQ(export_one(rectangle_figure(), "r.png", {"--width", "516"}).status, 0);
    const Pixels thin = read_pixels("r.png");
    ASSERT_GT(thin.width, 100);
    std::vector<int> rows;
    // The middle column meets only the top and bottom sides. Looking for alpha above 0 works
    // because a PNG has a clear background unless told otherwise.
    for (int y = 0; y < thin.height; ++y)
        if (thin.alpha(thin.width / 2, y) > 0) rows.push_back(y);
    // A line lying between two pixel rows would be smeared over both, giving more than two rows
    // and alpha below 255.
    ASSERT_EQ(rows.size(), 2u) << "top and bottom side, one row each";
    for (int y : rows) EXPECT_EQ(thin.alpha(thin.width / 2, y), 255);

    // Half of the 20 pixel stroke is 10, more than the margin of 8, so a fit made for the bare
    // outline would cut it off.
    ASSERT_EQ(export_one(rectangle_figure(), "wide.png", {"--line-width", "20"}).status, 0);
    const Pixels wide = read_pixels("wide.png");
    // Counts ink in the outermost rows and columns. A corner pixel is counted twice, which does
    // not matter where 0 is expected.
    int on_edge = 0;
    for (int x = 0; x < wide.width; ++x)
        on_edge += wide.alpha(x, 0) > 0 || wide.alpha(x, wide.height - 1) > 0;
    for (int y = 0; y < wide.height; ++y)
        on_edge += wide.alpha(0, y) > 0 || wide.alpha(wide.width - 1, y) > 0;
    EXPECT_EQ(on_edge, 0) << "no stroke cut by the picture's edge";
}

TEST_F(PicturesTest, ASinglePointIsVisible) {
    // A move and a draw to the same place have an extent of zero both ways, so there is no size to
    // fit the picture to, and a line of no length could vanish.
    const std::vector<FIG_DETAIL> point{{DETAIL_MOVE, 0.1f, 0.1f}, {DETAIL_DRAW, 0.1f, 0.1f}};
    const std::vector<SvgElement> svg = svg_of(point);
    ASSERT_EQ(svg.size(), 1u);
    EXPECT_EQ(svg[0].name, "circle");
    // A radius of 0.5 makes a dot at least one pixel across.
    EXPECT_GE(svg[0].number("r"), 0.5);
    ASSERT_EQ(export_one(point, "p.png").status, 0);
    const Pixels png = read_pixels("p.png");
    int ink = 0;
    for (uint32_t p : png.argb) ink += (p >> 24) > 128;
    EXPECT_GE(ink, 1);
}

// A quarter arc fits its own box: a square, the arc from corner to corner.
TEST_F(PicturesTest, QuarterArcFitsItsExtent) {
    // The centre is (0, 0) and the corners give a radius of 0.2. The start and end points lie 0.3
    // away, outside the circle, and set only the directions east and north. The arc runs from
    // (0.2, 0) to (0, 0.2), a box of 0.2 by 0.2.
    const std::vector<FIG_DETAIL> quarter{{DETAIL_MOVE, 0.0f, 0.0f},
                                          {DETAIL_ARC_CORNER1, -0.2f, 0.2f},
                                          {DETAIL_ARC_CORNER2, 0.2f, -0.2f},
                                          {DETAIL_ARC_START, 0.3f, 0.0f},
                                          {DETAIL_ARC_END, 0.0f, 0.3f}};
    const Outcome run = export_one(quarter, "q.svg");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = text_of("q.svg");
    EXPECT_NE(svg.find("width=\"640px\" height=\"640px\""), std::string::npos) << svg;
    const SvgRead read = read_svg(svg);
    ASSERT_EQ(read.elements.size(), 1u);
    // 640 less 8 on each side leaves 624, the radius. SVG's y grows downwards, so the arc starts
    // at the lower right and ends at the upper left, about a centre at (8, 632). Fitting the full
    // circle instead would give a radius of 312.
    EXPECT_EQ(read.elements[0].attributes.at("d"), "M632 632 A624 624 0 0 0 8 8");
}

// ---- where the pictures go -----------------------------------------------------------------

TEST_F(PicturesTest, DashWritesToStandardOutputInTheFormatAsked) {
    struct Case {
        const char* format;
        std::string starts;
    };
    // The PNG signature has no zero byte, so all 8 bytes of it survive in a string made from a
    // literal.
    const Case cases[] = {{"svg", "<?xml"},
                          {"eps", "%!PS-Adobe-3.0 EPSF-3.0"},
                          {"pdf", "%PDF-"},
                          {"png", "\x89PNG\r\n\x1a\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Outcome run = export_one(line_figure(), "-", {"--format", c.format});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.substr(0, c.starts.size()), c.starts);
        // With the picture on standard output, a successful export has nothing to say on the other
        // stream either.
        EXPECT_EQ(run.err, "");
    }
    // The dash must not be taken for a file name.
    EXPECT_FALSE(std::filesystem::exists("-"));
}

TEST_F(PicturesTest, TwoExportsOfOneFigureAreTheSameBytes) {
    for (const char* format : {"svg", "eps", "pdf", "png"}) {
        SCOPED_TRACE(format);
        // The two names differ and f.fig is written again in between, so neither the output's name
        // nor the time of the figures file may get into the picture.
        const std::string a = std::string("a.") + format, b = std::string("b.") + format;
        ASSERT_EQ(export_one(joined({line_figure(), arc_figure(), circle_figure()}), a).status, 0);
        // A clock read in the file would show across a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        ASSERT_EQ(export_one(joined({line_figure(), arc_figure(), circle_figure()}), b).status, 0);
        EXPECT_EQ(file_bytes(a), file_bytes(b));
    }
}

TEST_F(PicturesTest, PdfCarriesTheFiguresNameAsItsTitle) {
    struct Case {
        const char* name;
        const char* in_file;  // the title as the file holds it
        const char* read;     // as pdfinfo reads it (UTF-8)
    };
    const Case cases[] = {
        {"HOUSE", "/Title (HOUSE)", "HOUSE"},
        {"A(B)\\C", "/Title (A\\(B\\)\\\\C)", "A(B)\\C"},
        {"CAF\xC9", "/Title <FEFF00430041004600C9>", "CAF\xC3\x89"},
        {"X\x1BY", "/Title <FEFF0058FFFD0059>", "X\xEF\xBF\xBDY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(export_one(line_figure(), "t.pdf", {}, 1.0f, c.name).status, 0);
        EXPECT_NE(text_of("t.pdf").find(c.in_file), std::string::npos);
        ASSERT_EQ(std::system("pdfinfo -enc UTF-8 t.pdf > info.txt"), 0);
        EXPECT_NE(text_of("info.txt").find(std::string("Title:           ") + c.read + "\n"),
                  std::string::npos)
            << text_of("info.txt");
    }
}

// The PDF is written by figtool itself: every kind of element, dots,
// translucent lines and backgrounds, curves cut at the picture's edge, an
// empty figure. qpdf finds its structure and its stream sound, pdfinfo
// reads its page at the picture's size, pdftoppm draws it.
TEST_F(PicturesTest, PdfIsSoundForEveryReader) {
    const std::vector<FIG_DETAIL> point{{DETAIL_MOVE, 0.1f, 0.1f}, {DETAIL_DRAW, 0.1f, 0.1f}};
    const std::vector<FIG_DETAIL> all = joined({line_figure(), rectangle_figure(), circle_figure(),
                                                arc_figure(), ellipse_figure(), point});
    struct Case {
        const char* what;
        std::vector<FIG_DETAIL> elements;
        std::vector<std::string> options;
        const char* holds;  // text the file holds, or nullptr
    };
    const Case cases[] = {
        {"every kind", all, {"--width", "300"}, nullptr},
        {"translucent line", all, {"--color", "#ff000080"}, "/CA 0.502"},
        {"translucent background", all, {"--background", "#0000ff40"}, "/ca 0.251"},
        {"no background", all, {"--background", "none"}, nullptr},
        {"cut at the edge", all, {"--view"}, nullptr},
        {"empty", {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = export_one(c.elements, "s.pdf", c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(std::system("qpdf --check s.pdf > check.txt 2>&1"), 0) << text_of("check.txt");
        ASSERT_EQ(std::system("pdfinfo s.pdf > info.txt 2>&1"), 0) << text_of("info.txt");
        const std::string info = text_of("info.txt");
        EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
        if (c.options == std::vector<std::string>{"--width", "300"}) {
            EXPECT_NE(info.find("Page size:       300 x "), std::string::npos) << info;
        }
        EXPECT_EQ(std::system("pdftoppm -png -r 72 -singlefile s.pdf s 2> draw.txt"), 0);
        EXPECT_EQ(text_of("draw.txt"), "") << "pdftoppm met no fault";
        if (c.holds != nullptr) {
            EXPECT_NE(text_of("s.pdf").find(c.holds), std::string::npos);
        }
        const std::string pdf = text_of("s.pdf");
        size_t streams = 0;
        for (size_t at = pdf.find("stream\n"); at != std::string::npos;
             at = pdf.find("stream\n", at + 1))
            streams += at == 0 || pdf[at - 1] != 'd';
        EXPECT_EQ(streams, 1u) << "one content stream";
        EXPECT_NE(pdf.find("/Filter /FlateDecode"), std::string::npos) << "compressed";
    }
}

// A translucent line over itself is one layer of ink: its crossings are no
// darker than the rest of it, in the PDF as drawn by pdftoppm.
TEST_F(PicturesTest, PdfTranslucentCrossingsAreNotDarker) {
    const std::vector<FIG_DETAIL> cross{{DETAIL_MOVE, -0.2f, 0.0f},
                                        {DETAIL_DRAW, 0.2f, 0.0f},
                                        {DETAIL_MOVE, 0.0f, -0.2f},
                                        {DETAIL_DRAW, 0.0f, 0.2f}};
    ASSERT_EQ(export_one(cross, "x.pdf", {"--color", "#00000080", "--line-width", "9"}).status, 0);
    ASSERT_EQ(std::system("pdftoppm -png -r 72 -singlefile x.pdf x"), 0);
    const Pixels png = read_pixels("x.png");
    ASSERT_GT(png.width, 100);
    const int mid_x = png.width / 2, mid_y = png.height / 2;
    // The crossing and a point on one arm, away from it.
    const uint32_t crossing = png.at(mid_x, mid_y) & 0xFF, arm = png.at(mid_x / 2, mid_y) & 0xFF;
    EXPECT_LT(arm, 200u) << "the arm is inked";
    EXPECT_NEAR(static_cast<int>(crossing), static_cast<int>(arm), 3);
}

// ---- PNG chunks ----------------------------------------------------------------------------

TEST_F(PicturesTest, PngsCarryTheirResolutionAndPixelPngsAPalette) {
    struct Case {
        std::vector<std::string> options;
        uint8_t colour_type;  // 3: palette
        uint32_t per_metre;
    };
    const Case cases[] = {
        {{}, 3, 3780},
        {{"--dpi", "300"}, 3, 11811},
        {{"--background", "white"}, 3, 3780},
        {{"--pixel"}, 3, 3780},
        {{"--pixel", "--dpi", "72"}, 3, 2835},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "" : c.options[0]);
        ASSERT_EQ(export_one(line_figure(), "d.png", c.options).status, 0);
        const std::vector<Chunk> chunks = png_chunks(file_bytes("d.png"));
        ASSERT_FALSE(chunks.empty());
        ASSERT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[0].data.at(9), c.colour_type);
        bool found = false;
        for (const Chunk& k : chunks) {
            EXPECT_NE(k.type, "tIME") << "no clock in the file";
            if (k.type != "pHYs") continue;
            found = true;
            EXPECT_EQ(be32(k.data, 0), c.per_metre);
            EXPECT_EQ(be32(k.data, 4), c.per_metre);
            EXPECT_EQ(k.data.at(8), 1) << "per metre";
        }
        EXPECT_TRUE(found);
    }
}

// ---- the smallest PNG ----------------------------------------------------------------------

// A PNG read back by libpng's own reader: straight 0xAARRGGBB pixels.
std::vector<uint32_t> png_pixels(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    image.format = PNG_FORMAT_BGRA;  // in memory: the bytes of 0xAARRGGBB
    pixels.resize(static_cast<size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    png_image_free(&image);
    return pixels;
}

// Each image is stored in the smallest form that holds it exactly, and
// reads back pixel for pixel, through libpng and through cairo alike.
TEST_F(PicturesTest, PngIsStoredInTheSmallestExactForm) {
    struct Case {
        const char* what;
        uint32_t (*pixel)(int i);  // of pixel i of a 64 x 40 image
        uint8_t colour_type, bit_depth;
        bool transparency;  // a tRNS chunk
    };
    const Case cases[] = {
        {"one colour", [](int) { return 0xFF336699u; }, 3, 1, false},
        {"two colours", [](int i) { return i % 7 ? 0xFFFFFFFFu : 0xFF000000u; }, 3, 1, false},
        {"clear and ink", [](int i) { return i % 5 ? 0u : 0xFFAA0000u; }, 3, 1, true},
        {"colour under clear pixels is dropped",
         [](int i) { return i % 5 ? (static_cast<uint32_t>(i) & 0xFFFFFF) : 0xFFAA0000u; }, 3, 1,
         true},
        {"four colours", [](int i) { return 0xFF000000u | (i % 4) * 0x400000u; }, 3, 2, false},
        {"sixteen alphas of one colour",
         [](int i) { return static_cast<uint32_t>(i % 16) * 0x11000000u | 0x0000FFu; }, 3, 4, true},
        {"200 alphas of one colour",
         [](int i) { return static_cast<uint32_t>(i % 200 + 56) << 24 | 0x123456u; }, 3, 8, true},
        {"200 opaque greys",
         [](int i) { return 0xFF000000u | static_cast<uint32_t>(i % 200) * 0x010101u; }, 0, 8,
         false},
        {"300 opaque greys",
         [](int i) { return 0xFF000000u | static_cast<uint32_t>(i % 256) * 0x010101u; }, 0, 8,
         false},
        {"greys of 300 alphas",
         [](int i) { return static_cast<uint32_t>(i % 151 + 100) << 24 | (i % 2) * 0x808080u; }, 4,
         8, false},
        {"300 opaque colours",
         [](int i) { return 0xFF000000u | static_cast<uint32_t>(i % 300) * 0x010203u; }, 2, 8,
         false},
        {"300 translucent colours",
         [](int i) { return 0x80000000u | static_cast<uint32_t>(i % 300) * 0x010203u; }, 6, 8,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pictures::Image image{64, 40, {}};
        for (int i = 0; i < image.width * image.height; ++i) image.pixels.push_back(c.pixel(i));
        FILE* out = std::fopen("s.png", "wb");
        ASSERT_NE(out, nullptr);
        std::string error;
        EXPECT_TRUE(pictures::write_png(out, image, 96.0, error)) << error;
        ASSERT_EQ(std::fclose(out), 0);

        const std::vector<Chunk> chunks = png_chunks(file_bytes("s.png"));
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks[0].data.at(9), c.colour_type);
        EXPECT_EQ(chunks[0].data.at(8), c.bit_depth);
        const bool trns = std::any_of(chunks.begin(), chunks.end(),
                                      [](const Chunk& k) { return k.type == "tRNS"; });
        EXPECT_EQ(trns, c.transparency);

        int width = 0, height = 0;
        const std::vector<uint32_t> back = png_pixels("s.png", width, height);
        ASSERT_EQ(width, image.width);
        ASSERT_EQ(height, image.height);
        const Pixels through_cairo = read_pixels("s.png");
        ASSERT_EQ(through_cairo.argb.size(), image.pixels.size());
        int wrong = 0, wrong_in_cairo = 0;
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const uint32_t p = image.pixels[i], a = p >> 24;
            const uint32_t expected = a == 0 ? 0u : p;
            wrong += back[i] != expected;
            // cairo holds premultiplied pixels.
            const auto times = [a](uint32_t v) { return (v * a + 127) / 255; };
            const uint32_t premultiplied = a << 24 | times((p >> 16) & 0xFF) << 16 |
                                           times((p >> 8) & 0xFF) << 8 | times(p & 0xFF);
            const uint32_t seen = through_cairo.argb[i];
            for (int shift = 0; shift < 32; shift += 8)
                wrong_in_cairo += std::abs(static_cast<int>((seen >> shift) & 0xFF) -
                                           static_cast<int>((premultiplied >> shift) & 0xFF)) > 1;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(wrong_in_cairo, 0);
    }
}

// A figure's PNG is no larger than its pixels need: lines in one colour,
// anti-aliased in 16 steps, over no background or over one, take half a
// byte a pixel before compression (a palette), not four; and so do the
// editor's pixels.
TEST_F(PicturesTest, FigurePngsTakeFewBytes) {
    const std::vector<FIG_DETAIL> all = joined(
        {line_figure(), rectangle_figure(), circle_figure(), arc_figure(), ellipse_figure()});
    struct Case {
        std::vector<std::string> options;
        size_t most_bytes;
        uint8_t colour_type;  // 3: palette
        uint8_t most_bits;
    };
    const Case cases[] = {
        {{}, 12000, 3, 4},
        {{"--background", "white"}, 12000, 3, 4},
        {{"--color", "red", "--background", "yellow"}, 12000, 3, 4},
        {{"--color", "#ff000080", "--background", "#0000ff80"}, 12000, 3, 4},
        {{"--pixel"}, 4000, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.size() > 1 ? c.options[1] : c.options.empty() ? "" : c.options[0]);
        ASSERT_EQ(export_one(all, "f.png", c.options).status, 0);
        const std::vector<uint8_t> bytes = file_bytes("f.png");
        EXPECT_LE(bytes.size(), c.most_bytes);
        const std::vector<Chunk> chunks = png_chunks(bytes);
        ASSERT_FALSE(chunks.empty());
        const uint8_t type = chunks[0].data.at(9), depth = chunks[0].data.at(8);
        EXPECT_EQ(type, c.colour_type);
        EXPECT_LE(depth, c.most_bits);
    }
}

// Every pixel of a figure's PNG is the line's colour over the background
// at one of 16 steps of coverage, with straight alpha: on no background
// the line's own colour at each alpha, over one the mix of the two; the
// picture shows both ends, bare background and full ink.
TEST_F(PicturesTest, PngInkIsTheLineOverTheBackgroundInSixteenSteps) {
    const std::vector<FIG_DETAIL> all =
        joined({line_figure(), circle_figure(), arc_figure(), ellipse_figure()});
    struct Case {
        std::vector<std::string> options;
        uint32_t line;                  // 0xAARRGGBB
        std::optional<uint32_t> under;  // the background, or none
    };
    const Case cases[] = {
        {{}, 0xFF000000u, std::nullopt},
        {{"--color", "#ff8800"}, 0xFFFF8800u, std::nullopt},
        {{"--color", "#ff880080"}, 0x80FF8800u, std::nullopt},
        {{"--background", "white"}, 0xFF000000u, 0xFFFFFFFFu},
        {{"--color", "red", "--background", "yellow"}, 0xFFAA0000u, 0xFFFFFF55u},
        {{"--color", "#00ff0080", "--background", "#0000ff80"}, 0x8000FF00u, 0x800000FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        ASSERT_EQ(export_one(all, "k.png", c.options).status, 0);
        // The 16 colours by the rule of "over", straight alpha.
        const auto channel = [](uint32_t p, int shift) { return ((p >> shift) & 0xFF) / 255.0; };
        std::vector<uint32_t> steps;
        for (int step = 0; step < 16; ++step) {
            const double top = channel(c.line, 24) * step / 15;
            const double under_alpha = c.under ? channel(*c.under, 24) : 0.0;
            const double alpha = top + under_alpha * (1 - top);
            uint32_t p = static_cast<uint32_t>(std::lround(alpha * 255)) << 24;
            for (int shift : {16, 8, 0}) {
                const double u = c.under ? channel(*c.under, shift) : 0.0;
                const double v =
                    alpha > 0 ? (channel(c.line, shift) * top + u * under_alpha * (1 - top)) / alpha
                              : 0.0;
                p |= static_cast<uint32_t>(std::lround(v * 255)) << shift;
            }
            steps.push_back(alpha > 0 ? p : 0u);
        }
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = png_pixels("k.png", width, height);
        ASSERT_FALSE(pixels.empty());
        int astray = 0;
        std::set<uint32_t> seen;
        for (const uint32_t p : pixels) {
            const auto near = [p](uint32_t q) {
                for (int shift = 0; shift < 32; shift += 8)
                    if (std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                 static_cast<int>((q >> shift) & 0xFF)) > 1)
                        return false;
                return true;
            };
            const auto step = std::find_if(steps.begin(), steps.end(), near);
            if (step == steps.end())
                ++astray;
            else
                seen.insert(static_cast<uint32_t>(step - steps.begin()));
        }
        EXPECT_EQ(astray, 0) << "pixels off the 16 steps";
        EXPECT_TRUE(seen.contains(0u)) << "bare background";
        EXPECT_TRUE(seen.contains(15u)) << "full ink";
        EXPECT_GE(seen.size(), 8u) << "the edges anti-aliased";
    }
}

// The curves of a PDF are cubic Bezier pieces: followed point by point
// they keep to the ellipse within a twentieth of a unit, from the curve's
// first point to its last, counter-clockwise as the world turns.
TEST(PdfCurves, BezierPiecesKeepToTheEllipse) {
    struct Case {
        double rx, ry, from, to;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {0.01, 0.01, 0.0, 2 * pi},     {0.3, 0.2, 0.5, 6.0},          {1.0, 1.0, 0.0, 2 * pi},
        {3.0, 3.0, 0.0, 2 * pi},       {30.0, 30.0, 0.0, 2 * pi},     {300.0, 300.0, 0.0, 2 * pi},
        {5000.0, 5000.0, 0.0, 2 * pi}, {200.0, 20.0, 0.0, 2 * pi},    {40.0, 400.0, 0.3, 2.0},
        {100.0, 100.0, -1.0, 4.5},     {2.0, 7.0, 1.0, 1.0 + 2 * pi}, {1000.0, 1000.0, 0.1, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.rx << " x " << c.ry << " from " << c.from << " to " << c.to);
        const bool whole = c.from == 0.0 && c.to == 2 * pi;
        figtool::Element e;
        e.kind = whole ? figtool::Element::ELLIPSE : figtool::Element::ARC;
        e.centre = {6000.0, 6000.0};
        e.rx = c.rx;
        e.ry = c.ry;
        e.from = c.from;
        e.to = c.to;
        const figtool::Frame frame{12000, 12000, 1.0, 1.0, 0.0, 0.0};
        std::string content;
        figtool::pdf_content(content, {e}, frame, figtool::Style{});
        // The operators after the page's set-up: "x y m", then "x1 y1 x2 y2 x y c" pieces, in
        // hundredths of a unit.
        std::istringstream in(content.substr(content.find(" j\n") + 3));
        std::vector<double> numbers;
        std::vector<std::pair<char, std::vector<double>>> ops;
        for (std::string token; in >> token;) {
            if (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-') {
                numbers.push_back(std::stod(token) / 100);
            } else {
                ops.push_back({token[0], numbers});
                numbers.clear();
            }
        }
        ASSERT_GE(ops.size(), 2u);
        ASSERT_EQ(ops[0].first, 'm');
        const auto on = [&](double a) {
            return std::pair{e.centre.x + c.rx * std::cos(a), e.centre.y - c.ry * std::sin(a)};
        };
        EXPECT_NEAR(ops[0].second[0], on(c.from).first, 0.01);
        EXPECT_NEAR(ops[0].second[1], on(c.from).second, 0.01);
        double x0 = ops[0].second[0], y0 = ops[0].second[1];
        double worst = 0.0, turned = 0.0, last_angle = c.from;
        int pieces = 0;
        for (size_t k = 1; k < ops.size() && ops[k].first == 'c'; ++k, ++pieces) {
            const std::vector<double>& p = ops[k].second;
            ASSERT_EQ(p.size(), 6u);
            for (int i = 1; i <= 64; ++i) {
                const double t = i / 64.0, u = 1 - t;
                const double x =
                    u * u * u * x0 + 3 * u * u * t * p[0] + 3 * u * t * t * p[2] + t * t * t * p[4];
                const double y =
                    u * u * u * y0 + 3 * u * u * t * p[1] + 3 * u * t * t * p[3] + t * t * t * p[5];
                // The distance to the ellipse, by the nearest of its points at the angle the
                // point lies at and its neighbours.
                const double a = std::atan2(-(y - e.centre.y) / c.ry, (x - e.centre.x) / c.rx);
                double nearest = 1e300;
                for (int j = -200; j <= 200; ++j) {
                    const auto [ex, ey] = on(a + j * 1e-4);
                    nearest = std::min(nearest, std::hypot(x - ex, y - ey));
                }
                worst = std::max(worst, nearest);
                // The turn so far, counter-clockwise as the world turns (y up).
                double step = a - last_angle;
                step -= 2 * pi * std::round(step / (2 * pi));
                turned += step;
                last_angle = a;
            }
            x0 = p[4];
            y0 = p[5];
        }
        EXPECT_GE(pieces, 1);
        EXPECT_LE(worst, 0.05 + 0.01) << pieces << " pieces";
        // Within what the hundredths of the points allow on a small curve.
        EXPECT_NEAR(turned, c.to - c.from, 1e-3 + 0.01 / std::min(c.rx, c.ry))
            << "the sweep, counter-clockwise";
        EXPECT_NEAR(x0, on(c.to).first, 0.01);
        EXPECT_NEAR(y0, on(c.to).second, 0.01);
    }
}

}  // namespace

namespace {

// ---- curves far larger than the picture ----------------------------------------------------

// Curves of radius R through the window's centre, scale 1: a circle whose
// rightmost point it is (centre (-R, 0)), which the window shows as an
// upright stroke, and the upper half of a circle whose top it is (centre
// (0, -R), from east to west), which it shows as a level one.
struct HugeCurve {
    const char* kind;
    // A plain function pointer, which the table's lambdas convert to because they capture nothing.
    std::vector<FIG_DETAIL> (*records)(float r);
    bool upright;
};

const HugeCurve huge_curves[] = {
    {"circle",
     [](float r) -> std::vector<FIG_DETAIL> {
         // The move sets the centre and the circle record the radius, so the curve passes through
         // (0, 0) whatever the radius is.
         return {{DETAIL_MOVE, -r, 0.0f}, {DETAIL_CIRCLE, r, 0.0f}};
     },
     true},
    {"half arc",
     [](float r) -> std::vector<FIG_DETAIL> {
         // The corners are those of the box around the full circle, from y = 0 down to -2r. Start
         // and end lie 1 to the east and west of the centre and give only directions, so they need
         // not grow with the radius.
         return {{DETAIL_MOVE, 0.0f, -r},
                 {DETAIL_ARC_CORNER1, -r, 0.0f},
                 {DETAIL_ARC_CORNER2, r, -2 * r},
                 {DETAIL_ARC_START, 1.0f, -r},
                 {DETAIL_ARC_END, -1.0f, -r}};
     },
     false},
};

TEST_F(PicturesTest, HugeCurvesUnderViewAreDrawnAsTheirVisiblePart) {
    // The largest still lets 2 * r, which is 2e38, fit a float, whose limit is about 3.4e38. From
    // 1e20 on a radius squared in float would overflow.
    const float radii[] = {1e4f, 1e6f, 1e8f, 1e12f, 1e20f, 1e30f, 1e38f};
    struct Format {
        const char* out;
        size_t most_bytes;
    };
    // The limits are the same for every radius, so a curve written out as segments in proportion
    // to its length would soon exceed them.
    const Format formats[] = {{"h.svg", 4000}, {"h.eps", 4000}, {"h.pdf", 8000}, {"h.png", 20000}};
    for (const HugeCurve& curve : huge_curves) {
        for (const float r : radii) {
            SCOPED_TRACE(std::string(curve.kind) + " " + std::to_string(r));
            for (const Format& f : formats) {
                SCOPED_TRACE(f.out);
                write_figures_file("f.fig", {{"F", curve.records(r), 0, -1, 1.0f}});
                // Ten seconds of processor time at most.
                const Outcome run =
                    run_figtool({"export", "f.fig", "F", "-o", f.out, "--view"}, "ulimit -t 10;");
                ASSERT_EQ(run.status, 0) << run.err;
                EXPECT_LT(file_bytes(f.out).size(), f.most_bytes);
            }
            // The ink: the PNG's pixels lie on the window's middle column
            // (or row), across the whole window.
            const Pixels png = read_pixels("h.png");
            ASSERT_EQ(png.width, 640);
            int ink = 0, astray = 0;
            for (int y = 0; y < png.height; ++y)
                for (int x = 0; x < png.width; ++x) {
                    // Leaves out the faint pixels that smoothing puts beside the stroke.
                    if (png.alpha(x, y) < 128) continue;
                    ++ink;
                    // Even at the smallest radius the curve bends by far less than a pixel across
                    // the window, so straying more than 2 pixels from the middle means a wrong
                    // position or shape.
                    astray += curve.upright ? std::abs(x - 320) > 2 : std::abs(y - 220) > 2;
                }
            // One pixel for each row of an upright stroke, or each column of a level one, is the
            // least that a stroke across the whole window has.
            EXPECT_GE(ink, curve.upright ? png.height : png.width) << "across the window";
            EXPECT_EQ(astray, 0);
            const SvgRead svg = read_svg(text_of("h.svg"));
            ASSERT_EQ(svg.elements.size(), 1u) << "the curve, one element";
        }
    }
}

// An ellipse whose centre lies left of the window, crossing its left
// edge, shows in every format.
TEST_F(PicturesTest, ViewKeepsACurveThatCrossesTheEdge) {
    // It reaches from -0.7 to -0.4 with its centre at -0.55, so leaving out elements by their
    // centre alone would lose the part that shows.
    const std::vector<FIG_DETAIL> left{{DETAIL_ELLIPSE_CORNER1, -0.7f, -0.1f},
                                       {DETAIL_ELLIPSE_CORNER2, -0.4f, 0.1f}};
    EXPECT_EQ(svg_of(left, {"--view"}).size(), 1u);
    ASSERT_EQ(export_one(left, "l.png", {"--view"}).status, 0);
    const Pixels png = read_pixels("l.png");
    int ink = 0;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < 60; ++x) ink += png.alpha(x, y) > 128;
    EXPECT_GT(ink, 20);
}

// ---- the figure window without the editor --------------------------------------------------

// The figure window's place and mapping as the editor's start-up makes
// them on its screen.
class FigureWindowTest : public test_support::EditorTest<> {
protected:
    test_support::TempDir dir{"figtool_window"};
};

TEST_F(FigureWindowTest, IsTheEditorsWindowOne) {
    const figtool::FigureWindow w = figtool::editor_figure_window();
    // The fixture has started the editor, which fills this entry. figtool gives its own values for
    // the window, and a difference would shift or scale what --view draws against what the editor
    // shows.
    const GWINDOW& g = gwindows[1];
    EXPECT_EQ(w.left, g.dev_left);
    EXPECT_EQ(w.top, g.dev_top);
    EXPECT_EQ(w.right, g.dev_right);
    EXPECT_EQ(w.bottom, g.dev_bottom);
    EXPECT_DOUBLE_EQ(w.min_x, g.min_x);
    EXPECT_DOUBLE_EQ(w.max_x, g.max_x);
    EXPECT_DOUBLE_EQ(w.min_y, g.min_y);
    EXPECT_DOUBLE_EQ(w.max_y, g.max_y);
    EXPECT_EQ(w.line_colour, g.line_color);
}

// A figure that draws before it moves starts at the top of the origin
// mark's upright stroke, in the window and in a fitted picture alike.
TEST_F(FigureWindowTest, FirstLineStartsWhereTheOriginMarkLeftThePen) {
    const float ox = 0.1f, oy = -0.05f;
    // The only record is a draw, so the line's start comes from the pen alone. The last two
    // numbers are the figure's origin, chosen away from zero so that mixing up the two coordinate
    // systems shows.
    write_figures_file("f.fig", {{"F", {{DETAIL_DRAW, 0.3f, 0.2f}}, 0, -1, 1.0f, ox, oy}});
    ASSERT_EQ(run_figtool({"export", "f.fig", "F", "-o", "v.svg", "--view"}).status, 0);
    const SvgRead read = read_svg(text_of("v.svg"));
    ASSERT_EQ(read.elements.size(), 1u);
    const SvgElement& line = read.elements[0];
    ASSERT_EQ(line.name, "line");
    const GWINDOW& g = gwindows[1];
    // Pixels per world unit, measured across the window and used for y as well.
    const double k = (g.dev_right - g.dev_left) / (g.max_x - g.min_x);
    // The display draws stored points at (p - origin) * scale; the mark and
    // so the pen stay at the origin's own place.
    EXPECT_NEAR(line.number("x1"), (ox - g.min_x) * k + 0.5, 0.01);
    // The mark reaches 0.025 above the origin, so the pen is left at (0.1, -0.025), and y is
    // turned round as it grows downwards in the picture.
    EXPECT_NEAR(line.number("y1"), (g.max_y - (oy + 0.025)) * k + 0.5, 0.01);
    // The stored end (0.3, 0.2) less the origin (0.1, -0.05) is drawn at (0.2, 0.25).
    EXPECT_NEAR(line.number("x2"), (0.3 - ox - g.min_x) * k + 0.5, 0.01);
    EXPECT_NEAR(line.number("y2"), (g.max_y - (0.2 - oy)) * k + 0.5, 0.01);
}

// Each figure of --all --pixel is drawn as by a freshly started editor: a
// circle or an ellipse that takes its centre or corner from an earlier
// drawing takes the start's zero, not the figure before's.
TEST_F(FigureWindowTest, AllPixelDrawsEachFigureAfreshFromTheStart) {
    // Leaves behind a position at (0.2, 0.1) and the first corner of an ellipse that is never
    // finished.
    const std::vector<FIG_DETAIL> leaves{{DETAIL_MOVE, 0.2f, 0.1f},
                                         {DETAIL_ELLIPSE_CORNER1, -0.3f, 0.2f}};
    // A circle without a move before it and a second corner without a first. If state carried over
    // from A, the circle would lie about (0.2, 0.1) and the ellipse would start at (-0.3, 0.2).
    const std::vector<FIG_DETAIL> takes{{DETAIL_CIRCLE, 0.05f, 0.0f},
                                        {DETAIL_ELLIPSE_CORNER2, 0.1f, 0.1f}};
    write_figures_file("f.fig", {{"A", leaves, 0, -1, 1.0f}, {"B", takes, 0, -1, 1.0f}});
    ASSERT_EQ(run_figtool({"export", "f.fig", "--all", "all", "--format", "png", "--pixel"}).status,
              0);
    write_figures_file("b.fig", {{"B", takes, 0, -1, 1.0f}});
    ASSERT_EQ(run_figtool({"export", "b.fig", "B", "-o", "b.png", "--pixel"}).status, 0);
    // Drawn after A or alone in its file, B must come out byte for byte the same.
    EXPECT_EQ(file_bytes("all/B.png"), file_bytes("b.png"));
    // And what a fresh editor shows: the circle about (0, 0).
    const Pixels b = read_pixels("b.png");
    const GWINDOW& g = gwindows[1];
    const double k = (g.dev_right - g.dev_left) / (g.max_x - g.min_x);
    // The place of the world's (0, 0) as a pixel index, hence rounded and without the half pixel
    // used for SVG coordinates.
    const int cx = static_cast<int>(std::lround(-g.min_x * k)),
              cy = static_cast<int>(std::lround(g.max_y * k));
    const int r = static_cast<int>(std::lround(0.05 * k));
    // The alpha is put in because read_pixels gives opaque pixels with 0xFF on top.
    const uint32_t line = 0xFF000000u | dev::palette_rgb(0x12, test_support::LINE_COLOUR);
    // The rightmost and leftmost points of the circle. Both having the line's colour fixes its
    // centre across as well as its radius.
    EXPECT_EQ(b.at(cx + r, cy), line);
    EXPECT_EQ(b.at(cx - r, cy), line);
}

}  // namespace

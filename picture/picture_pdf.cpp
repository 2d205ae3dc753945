#include "picture_pdf.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

#include "dynload.h"
#include "picture.h"
#include "picture_text.h"

namespace figtool {

namespace {

// The page's drawing is in hundredths of a picture unit: its numbers are
// the whole numbers of a picture's precision, with no point to write. The
// elements keep within a few pictures' sides of the page, far inside the
// integers every PDF reader holds (32 bits); beyond them nothing shows.
constexpr double PER_UNIT = 100.0;
constexpr double LARGEST = 2147483647.0;

void number(std::string& out, double v) {
    std::array<char, 24> text{};
    const long long n = std::llround(std::clamp(v * PER_UNIT, -LARGEST, LARGEST));
    out.append(text.data(), std::to_chars(text.data(), text.data() + text.size(), n).ptr);
}

void point(std::string& out, Point p) {
    number(out, p.x);
    out += ' ';
    number(out, p.y);
}

void colour(std::string& out, const Colour& c, const char* op) {
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%.3g %.3g %.3g %s\n", std::clamp(c.r, 0.0, 1.0),
                  std::clamp(c.g, 0.0, 1.0), std::clamp(c.b, 0.0, 1.0), op);
    out += text.data();
}

// How far a cubic Bezier piece may stray from the ellipse: a twentieth of a
// picture unit, under what an eye or a printer tells.
constexpr double STRAY = 0.05;

// The fewest cubic Bezier pieces that keep a curve of the radius over the
// sweep within STRAY. A piece of a circle over the angle a strays at most
// 2e-5 r a^6 (0.03 % of r over a quarter turn); an ellipse at most as its
// larger radius's circle. At most half a turn a piece.
int bezier_pieces(double radius, double sweep) {
    const double widest = std::min(std::numbers::pi, std::pow(STRAY / (2e-5 * radius), 1.0 / 6));
    return std::max(1, static_cast<int>(std::ceil(sweep / widest - 1e-9)));
}

// The curve of an ellipse (y down in the picture) from world angle `from`
// counter-clockwise to `to`, as cubic Bezier pieces, from the current
// point at `from`.
void curve(std::string& out, Point centre, double rx, double ry, double from, double to) {
    const int pieces = bezier_pieces(std::max(rx, ry), to - from);
    const double step = (to - from) / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    const auto at = [&](double u, double v) -> Point {
        return {centre.x + rx * u, centre.y - ry * v};
    };
    for (int i = 0; i < pieces; ++i) {
        const double a = from + i * step, b = a + step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        point(out, at(ca - k * sa, sa + k * ca));
        out += ' ';
        point(out, at(cb + k * sb, sb - k * cb));
        out += ' ';
        point(out, at(cb, sb));
        out += " c\n";
    }
}

void curve_from(std::string& out, Point centre, double rx, double ry, double from, double to) {
    point(out, {centre.x + rx * std::cos(from), centre.y - ry * std::sin(from)});
    out += " m\n";
    curve(out, centre, rx, ry, from, to);
}

// The path of one element, without its painting operator.
void path(std::string& out, const Element& e) {
    switch (e.kind) {
        case Element::POLYLINE:
            for (const std::vector<Point>& run : e.pieces)
                for (size_t i = 0; i < run.size(); ++i) {
                    point(out, run[i]);
                    out += i == 0 ? " m\n" : " l\n";
                }
            return;
        case Element::ELLIPSE:
            curve_from(out, e.centre, e.rx, e.ry, 0.0, 2 * std::numbers::pi);
            out += "h\n";
            return;
        case Element::ARC:
            curve_from(out, e.centre, e.rx, e.ry, e.from, e.to);
            return;
        case Element::DOT:
            return;
    }
}

// The objects of the file, each numbered by its place from 1.
struct Objects {
    std::string& out;
    std::vector<size_t> offsets;

    void begin() {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n";
    }
    void add(const std::string& body) {
        begin();
        out += body;
        out += "\nendobj\n";
    }
};

// The zlib calls of a PDF's stream, typed by zlib's own declarations.
struct ZlibCalls {
    decltype(&::deflateInit_) deflate_init;
    decltype(&::deflate) deflate;
    decltype(&::deflateEnd) deflate_end;
};

using LoadedZlib = dynload::Loaded<ZlibCalls>;

// zlib's name for the dynamic linker: its interface has kept it since 1.0.
constexpr const char* ZLIB_LIBRARY = "libz.so.1";

void take_zlib(void* library, ZlibCalls& c, std::string& missing) {
    dynload::find(library, "deflateInit_", c.deflate_init, missing);
    dynload::find(library, "deflate", c.deflate, missing);
    dynload::find(library, "deflateEnd", c.deflate_end, missing);
}

// zlib, loaded by the first PDF of the run (and kept for the others).
const LoadedZlib& zlib_library() {
    static const LoadedZlib loaded = dynload::load<ZlibCalls>(
        ZLIB_LIBRARY, "cannot write a PDF without zlib", "cannot write a PDF", take_zlib);
    return loaded;
}

// The text as a zlib stream onto the end of out, at zlib's fastest level:
// the operators of a figure repeat so much that it gives under half their
// size; the default level takes four times as long for a tenth less.
bool append_deflated(std::string& out, std::string_view text, std::string& error) {
    const LoadedZlib& zlib = zlib_library();
    if (!zlib.error.empty()) {
        error = zlib.error;
        return false;
    }
    const ZlibCalls& calls = zlib.calls;
    constexpr const char* FAILED = "cannot compress the picture";
    z_stream z{};
    if (calls.deflate_init(&z, 1, ZLIB_VERSION, static_cast<int>(sizeof z)) != Z_OK) {
        error = FAILED;
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    // About what it takes, grown when it is not enough: room for the
    // largest it could take would cost its pages for nothing.
    const size_t start = out.size();
    out.resize(start + text.size() / 2 + 4096);
    int status = Z_OK;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.data() + start + z.total_out);
        z.avail_out = static_cast<uInt>(out.size() - start - z.total_out);
        status = calls.deflate(&z, Z_FINISH);
        if (status != Z_OK && status != Z_BUF_ERROR) break;
        out.resize(start + 2 * (out.size() - start));
    }
    out.resize(start + (status == Z_STREAM_END ? z.total_out : 0));
    calls.deflate_end(&z);
    if (status != Z_STREAM_END) error = FAILED;
    return status == Z_STREAM_END;
}

std::string alpha_text(double a) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%.3g", std::clamp(a, 0.0, 1.0));
    return text.data();
}

}  // namespace

void pdf_content(std::string& out, const std::vector<Element>& elements, const Frame& frame,
                 const Style& style) {
    const std::string w = std::to_string(frame.width), h = std::to_string(frame.height);
    // The page's own white unless the background is given.
    const Colour background = style.background.value_or(Colour{1.0, 1.0, 1.0, 1.0});
    if (background.a > 0) {
        if (background.a < 1.0) out += "q /B gs\n";
        colour(out, background, "rg");
        out += "0 0 " + w + " " + h + " re f\n";
        if (background.a < 1.0) out += "Q\n";
    }
    if (style.line.a <= 0) return;
    // Picture coordinates, y down, as for SVG and EPS, in hundredths.
    out += "0.01 0 0 -0.01 0 " + h + " cm\n";
    if (style.line.a < 1.0) out += "/L gs\n";
    colour(out, style.line, "RG");
    colour(out, style.line, "rg");
    number(out, style.line_width);
    out += " w 1 J 1 j\n";
    // The dots filled at once, then the lines. Opaque lines are stroked one
    // element at a time; translucent ones in one stroke, so that their
    // crossings are not darker.
    const double dot = dot_radius(style);
    bool dots = false;
    for (const Element& e : elements)
        if (e.kind == Element::DOT) {
            curve_from(out, e.pieces[0][0], dot, dot, 0.0, 2 * std::numbers::pi);
            out += "h\n";
            dots = true;
        }
    if (dots) out += "f\n";
    const bool each = style.line.a >= 1.0;
    bool open = false;
    for (const Element& e : elements) {
        if (e.kind == Element::DOT) continue;
        path(out, e);
        open = true;
        if (each) {
            out += "S\n";
            open = false;
        }
    }
    if (open) out += "S\n";
}

std::string pdf_string(std::string_view name) {
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
    std::string out;
    if (plain) {
        out += '(';
        for (const char c : name) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        out += ')';
        return out;
    }
    out += "<FEFF";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        const unsigned code = c < 0x20 || c == 0x7F ? 0xFFFD : c;
        std::array<char, 8> hex{};
        std::snprintf(hex.data(), hex.size(), "%04X", code);
        out += hex.data();
    }
    out += '>';
    return out;
}

bool pdf_text(std::string& out, const std::vector<Element>& elements, const Frame& frame,
              const Style& style, std::string_view title, std::string& error) {
    std::string content;
    // About what an element takes: most are curves of four pieces.
    content.reserve(256 + 160 * elements.size());
    pdf_content(content, elements, frame, style);

    // A binary comment after the header: the file is read as bytes.
    out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    Objects objects{out, {}};
    objects.add("<< /Type /Catalog /Pages 2 0 R >>");
    objects.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    const Colour background = style.background.value_or(Colour{1.0, 1.0, 1.0, 1.0});
    std::string states;
    if (background.a > 0 && background.a < 1.0)
        states += " /B << /Type /ExtGState /ca " + alpha_text(background.a) + " >>";
    if (style.line.a > 0 && style.line.a < 1.0)
        states += " /L << /Type /ExtGState /CA " + alpha_text(style.line.a) + " /ca " +
                  alpha_text(style.line.a) + " >>";
    std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                       std::to_string(frame.width) + " " + std::to_string(frame.height) +
                       "] /Contents 4 0 R /Resources <<";
    if (!states.empty()) page += " /ExtGState <<" + states + " >>";
    page += " >> >>";
    objects.add(page);
    objects.begin();
    // The stream's length, known once it is written, is an object of its own.
    out += "<< /Length 6 0 R /Filter /FlateDecode >>\nstream\n";
    const size_t stream_start = out.size();
    if (!append_deflated(out, content, error)) return false;
    const size_t stream_length = out.size() - stream_start;
    out += "\nendstream\nendobj\n";
    std::string info = "<<";
    if (!title.empty()) info += " /Title " + pdf_string(title);
    info += " /Creator (figtool) /Producer (figtool) >>";
    objects.add(info);
    objects.add(std::to_string(stream_length));

    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : objects.offsets) {
        std::array<char, 24> entry{};
        std::snprintf(entry.data(), entry.size(), "%010zu 00000 n \n", offset);
        out += entry.data();
    }
    out += "trailer\n<< /Size " + std::to_string(objects.offsets.size() + 1) +
           " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return true;
}

}  // namespace figtool

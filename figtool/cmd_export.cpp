// figtool export FILE NAME -o OUT, or FILE --all DIR: figures as pictures.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "drawing.h"
#include "figure_window.h"
#include "picture.h"
#include "picture_names.h"
#include "report.h"
#include "stored_figures.h"

namespace figtool {

namespace fs = std::filesystem;

namespace {

// The parser fills these in through the references bound in define_export, and run_export reads
// them only once parsing has succeeded. An empty string stands for an option that was not given:
// run_export and its helpers test all, format, width, colour and background that way.
struct ExportOptions {
    std::string file, name, output, all, format;
    std::string width;  // a length: a number and a unit (px, pt, mm, cm, in)
    double dpi = 96.0;
    double margin = DEFAULT_MARGIN;
    double line_width = 1.0;
    std::string colour, background;
    bool view = false, pixel = false;
};

// A picture written to standard output that failed there: figtool reports
// it once, with its reason, when it closes standard output.
bool standard_output_failed(const std::string& out) { return out == "-" && std::ferror(stdout); }

// What every figure of one run is drawn with.
struct Exporter {
    // A reference, so an Exporter must not outlive the options it was built from; run_export keeps
    // both for the whole run.
    const ExportOptions& o;
    std::string path;  // the figures file, for messages
    Picture picture;
    int width = 0;  // of the picture, in its own units; 0: the default
    double margin = DEFAULT_MARGIN;
    FigureWindow window = editor_figure_window();  // for --view and --pixel

    // record_size(index) is the length of a record of that many slots, which is also where slot
    // index begins within the record, so the offset reported is the element's own and not the
    // figure's. The message counts elements from 1: index 0 is "element 1".
    void warn_left_out(const Figure& f, const std::vector<LeftOut>& left_out) const {
        for (const LeftOut& l : left_out) {
            const int64_t offset = f.offset + figfile::record_size(static_cast<int16_t>(l.index));
            const std::string what = l.why == LeftOut::UNKNOWN_TYPE
                                         ? "unknown element type " + std::to_string(l.type)
                                         : "coordinates that are not finite";
            report_at(path, offset,
                      "warning: figure " + printable(f.header.name) + ", element " +
                          std::to_string(l.index + 1) + ": " + what + "; left out");
        }
    }

    // Draws with the editor's raster instead of going through shapes and a frame. The limit is
    // tested on the elements left after drawable_elements, before anything is drawn. No format is
    // passed because run_export has already refused anything but PNG for --pixel.
    int pixels(const Figure& f, const std::vector<FIG_DETAIL>& elements, const std::string& out) {
        if (elements.size() > static_cast<size_t>(MAX_DETAILS)) {
            report_at(path, f.offset,
                      "figure " + printable(f.header.name) + " has " +
                          std::to_string(elements.size()) + " elements, more than the editor's " +
                          std::to_string(MAX_DETAILS));
            return EXIT_TROUBLE;
        }
        const std::vector<uint8_t> pixels = figure_window_pixels(window, f.header, elements);
        std::string error;
        if (write_pixels_png(out, window, pixels, o.dpi, error)) return EXIT_OK;
        if (!standard_output_failed(out)) report(out, error);
        return EXIT_TROUBLE;
    }

    // Turns the elements into shapes, finds the frame that maps them onto the picture, then
    // writes. Placement, construction and frame all follow --view and have to agree: shapes placed
    // as displayed go with the window's frame, shapes placed as stored go with a frame fitted to
    // their box.
    int drawn(const Figure& f, const std::vector<FIG_DETAIL>& elements, const std::string& out,
              Format format) {
        const Placement placement = o.view ? as_displayed(f.header) : as_stored(f.header);
        // The figure window shows what the screen shows; a fitted picture
        // shows the finished figure.
        const std::vector<Shape> shapes = figure_shapes(
            f.header, elements, placement, o.view ? Construction::SCREEN : Construction::FINISHED);
        // Only a warning: the empty picture is still written and can still end in EXIT_OK.
        if (shapes.empty())
            report(path, "warning: figure " + printable(f.header.name) + " is empty: " + out +
                             " is an empty picture");
        const Box box = shapes_box(shapes);
        // The margin plays no part with --view, while the width counts in both cases. The frame
        // comes back empty when a side would pass MAX_SIDE, so it is tested before
        // centre_odd_lines changes it and again before it is used for writing.
        std::optional<Frame> frame =
            o.view ? view_frame(window.geometry(), width) : fit_frame(box, width, margin);
        // --view is mapped onto pixel centres already.
        if (frame && format == Format::PNG && !o.view)
            centre_odd_lines(*frame, box, picture.style.line_width);
        if (!frame) {
            report(out, "the picture would have a side of more than " + std::to_string(MAX_SIDE));
            return EXIT_TROUBLE;
        }
        std::string error;
        // The one Picture serves every figure of a run, so the title has to be set anew for each;
        // otherwise --all would carry the name of the figure before.
        picture.title = std::string(stored_name(f.header));
        if (write_picture(out, format, *frame, shapes, picture, error)) return EXIT_OK;
        if (!standard_output_failed(out)) report(out, error);
        return EXIT_TROUBLE;
    }

    // The way from a stored figure to its picture, for a single figure and for --all alike.
    // Elements left out are warned about but do not change the status returned.
    int one(const Figure& f, const std::string& out, Format format) {
        std::vector<LeftOut> left_out;
        const std::vector<FIG_DETAIL> elements = drawable_elements(f, left_out);
        warn_left_out(f, left_out);
        return o.pixel ? pixels(f, elements, out) : drawn(f, elements, out, format);
    }
};

// Each figure is drawn and written as the walk meets it, so that a file of
// any size takes the memory of one figure (and of the names taken). The
// folder is listed once for the leftovers of killed runs; those of a
// picture's name are removed before it is written.
int export_all(Exporter& exporter, FILE* file, Format format) {
    // With an error code the call reports failure instead of throwing, and a folder that already
    // exists is not an error.
    std::error_code ec;
    fs::create_directories(exporter.o.all, ec);
    if (ec) {
        report(exporter.o.all, "cannot create the folder: " + ec.message());
        return EXIT_TROUBLE;
    }
    // Listed before the first picture is written, so this run's own temporary files are not in it.
    // The keys are names of finished files, which is why the lookup below uses the name with its
    // extension.
    const auto leftovers = figfile::temporary_files(exporter.o.all);
    PictureNames names;
    int status = EXIT_OK;
    // The callback returns nothing, so a picture that fails does not stop the walk: the later
    // figures are still written, and the highest status met is what the run returns.
    const int walked = visit_live_figures(file, exporter.path, [&](const Figure& f) {
        const std::string name =
            names.next(stored_name(f.header)) +
            extension_of(format);
        // Another export may be writing the same picture now; its temporary file stays, since only
        // one whose writer is gone is removed.
        if (const auto found = leftovers.find(name); found != leftovers.end())
            for (const fs::path& left : found->second) figfile::remove_if_abandoned(left);
        status = std::max(status, exporter.one(f, (fs::path(exporter.o.all) / name).string(), format));
    });
    return std::max(status, walked);
}

// Reports a bad colour itself, naming the option, so the caller only has to return on an empty
// result.
std::optional<Colour> colour_option(const std::string& text, const char* option) {
    const std::optional<Colour> colour = parse_colour(text);
    if (!colour)
        report_usage(std::string("export: ") + option + ": not a colour: " + text +
                     " (use #rrggbb, #rrggbbaa, a palette name such as red, or none)");
    return colour;
}

// The picture's width in its own units (pixels for SVG and PNG, points for
// PDF and EPS) from a length with an optional unit; 0 when none is given,
// -1 when the text is not a length that fits.
int picture_width(const std::string& text, Format format, double dpi) {
    if (text.empty()) return 0;
    struct Unit {
        const char* name;
        double per_inch;
    };
    static constexpr std::array<Unit, 5> units{
        {{"px", 96.0}, {"pt", 72.0}, {"mm", 25.4}, {"cm", 2.54}, {"in", 1.0}}};
    // How many of the picture's own units make an inch: the dpi for PNG, 96 for SVG, 72 points for
    // PDF and EPS.
    const double own_per_inch = format == Format::PNG ? dpi : format == Format::SVG ? 96.0 : 72.0;
    char* end = nullptr;
    // Whatever follows the number is taken as the unit, exactly as typed: "10mm" gives "mm", but
    // "10 mm" gives " mm", which matches no unit and is refused.
    const double value = std::strtod(text.c_str(), &end);
    const std::string unit(end);
    double width = value;  // no unit: the format's own
    if (!unit.empty()) {
        const auto u =
            std::find_if(units.begin(), units.end(), [&](const Unit& x) { return unit == x.name; });
        if (u == units.end()) return -1;
        // A PNG's px are its pixels.
        const bool own_pixels = format == Format::PNG && unit == "px";
        // Through inches into the picture's units: "10cm" is 10 / 2.54 * 96 = 377.95 for SVG,
        // rounded to 378, and 283 points for PDF. "96px" is 72 points for PDF, but stays 96 for a
        // PNG whatever its dpi.
        width = own_pixels ? value : value / u->per_inch * own_per_inch;
    }
    // The bounds are those of the rounded result: 0.5 rounds up to 1, and anything below MAX_SIDE
    // + 0.5 rounds to MAX_SIDE at most. Written as a negation so that "nan", which strtod accepts,
    // is refused too.
    if (end == text.c_str() || !(width >= 0.5 && width < MAX_SIDE + 0.5)) return -1;
    return static_cast<int>(std::lround(width));
}

// The format of --all and -o - when --format is not given.
std::string default_format(const ExportOptions& o) {
    if (!o.format.empty()) return o.format;
    // --pixel has to default to png, or run_export would refuse --pixel --all for want of a
    // --format.
    return o.pixel ? "png" : "svg";
}

// Settles and checks every option before the figures file is opened, so a usage mistake is
// reported without touching the file or the output.
int run_export(const ExportOptions& o) {
    const bool to_standard_output = o.output == "-";
    // format_of goes by a file name's extension, so a bare format is given one: --format pdf
    // becomes "picture.pdf". With -o FILE, --format wins over the extension; with --all or -o -
    // there is no extension to go by and default_format steps in.
    std::optional<Format> format =
        o.all.empty() && !to_standard_output
            ? (o.format.empty() ? format_of(o.output) : format_of("picture." + o.format))
            : format_of("picture." + default_format(o));
    if (!format) {
        report_usage("export: " + (o.format.empty() ? o.output : o.format) +
                     ": unknown picture format (use .svg, .pdf, .eps or .png)");
        return EXIT_TROUBLE;
    }
    if (o.pixel && *format != Format::PNG) {
        report_usage("export: --pixel makes a PNG picture only");
        return EXIT_TROUBLE;
    }
    const std::string path = figures_file_path(o.file);
    Exporter exporter{o, path, {}};
    exporter.width = picture_width(o.width, *format, o.dpi);
    if (exporter.width < 0) {
        report_usage("export: --width " + o.width +
                     ": not a width (a number, with px, pt, mm, cm or in, up to " +
                     std::to_string(MAX_SIDE) + " picture units)");
        return EXIT_TROUBLE;
    }
    Style& style = exporter.picture.style;
    style.line_width = o.line_width;
    exporter.picture.dpi = o.dpi;
    // The margin holds at least half the line and a unit beside it.
    exporter.margin = std::max(o.margin, o.line_width / 2 + 1.0);
    const int side = exporter.width > 0 ? exporter.width : DEFAULT_SIDE;
    // The margin is taken on both sides: 10 in a picture 20 wide leaves nothing and is refused.
    // --view uses no margin.
    if (!o.view && 2 * exporter.margin >= side) {
        report_usage("export: the margin leaves no room in a picture " + std::to_string(side) +
                     " wide");
        return EXIT_TROUBLE;
    }
    if (!o.colour.empty()) {
        const auto c = colour_option(o.colour, "--color");
        if (!c) return EXIT_TROUBLE;
        style.line = *c;
    }
    if (!o.background.empty()) {
        style.background = colour_option(o.background, "--background");
        if (!style.background) return EXIT_TROUBLE;
    }
    int opened = EXIT_OK;
    figfile::File file = open_figures_file(path, opened);
    if (!file) return opened;
    if (!o.all.empty()) return export_all(exporter, file.get(), *format);
    Figure figure;
    const int status = read_named_figure(file.get(), path, o.name, figure);
    if (status != EXIT_OK) return status;
    return exporter.one(figure, o.output, *format);
}

}  // namespace

// Binds the options and stores the action; nothing is exported here. The shared pointer is
// captured by the action, so the options outlive this function.
void define_export(CLI::App& command, Action& action) {
    auto o = std::make_shared<ExportOptions>();
    add_file_operand(command, o->file);
    CLI::Option* name = command.add_option("NAME", o->name, "The figure (letters in any case)");
    CLI::Option* output = command.add_option(
        "-o,--output", o->output, "The picture: .svg, .pdf, .eps or .png; - for standard output");
    CLI::Option* all = command.add_option(
        "--all", o->all, "Write every live figure into this folder, one file each");
    command.add_option("--format", o->format,
                       "svg, pdf, eps or png: with --all and -o - (default svg), or instead of "
                       "the extension");
    CLI::Option* width = command.add_option(
        "--width", o->width,
        "Width of the picture: a number in its own units (pixels for SVG and PNG, points for "
        "PDF and EPS) or with a unit: px, pt, mm, cm, in");
    command
        .add_option("--dpi", o->dpi,
                    "Resolution a PNG carries, and its pixels per inch for "
                    "--width in pt, mm, cm or in (default 96)")
        ->check(CLI::Range(1.0, 100000.0));
    CLI::Option* margin =
        command.add_option("--margin", o->margin, "Margin round the figure (default 8)")
            ->check(CLI::Range(0.0, 10000.0));
    CLI::Option* line_width =
        command.add_option("--line-width", o->line_width, "Width of the lines (default 1)")
            ->check(CLI::Range(0.001, 1000.0));
    CLI::Option* colour =
        command.add_option("--color", o->colour, "Colour of the lines (default black)");
    CLI::Option* background = command.add_option(
        "--background", o->background, "Background colour (default none; white for PDF and EPS)");
    CLI::Option* view = command.add_flag(
        "--view", o->view, "The editor's figure window, the figure at its scale and origin");
    CLI::Option* pixel = command.add_flag(
        "--pixel", o->pixel, "PNG drawn by the editor's own raster, pixel for pixel its window");
    // An exclusion holds in whichever order the two options are given. --width stays allowed with
    // --view, whose frame uses it, and --dpi with --pixel, whose PNG carries it.
    name->excludes(all);
    output->excludes(all);
    margin->excludes(view);
    for (CLI::Option* other : {width, margin, line_width, colour, background, view})
        pixel->excludes(other);
    command.footer(
        "Without --view the picture is the figure fitted to the box of its elements with a "
        "margin; its longer side is 640 unless --width is given. Colours: #rrggbb, #rrggbbaa, "
        "the editor's palette names (black, blue, green, cyan, red, magenta, brown, lightgrey, "
        "darkgrey, lightblue, lightgreen, lightcyan, lightred, lightmagenta, yellow, white) or "
        "none.");
    command.callback([o, name, output, all, &action] {
        // Exclusions cannot say that one of two forms is required, so that is checked here, after
        // parsing; the exception is handled as a parse error and no action is set.
        if (all->count() == 0 && (name->count() == 0 || output->count() == 0))
            throw CLI::ValidationError("NAME and -o OUT, or --all DIR, are required");
        action = [o] { return run_export(*o); };
    });
}

}  // namespace figtool

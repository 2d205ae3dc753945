// Ctrl+E: the figure as a picture, SVG, PDF, EPS or PNG by the extension of
// the name typed, written as `figtool export` writes it (the same picture
// library); a failure is told in the error window. The page downloads SVG
// and EPS pictures.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "ascii_case.h"
#include "device.h"
#include "editor.h"
#include "figure_picture.h"

namespace {

constexpr int16_t PICTURE_NAME_ENTRY = 48;

// The name typed, as typed (a picture is a file of the user's desktop, not
// a name inside a figures file); empty when nothing or Escape was typed.
std::string ask_picture_name() {
    const int16_t right = static_cast<int16_t>(std::min<int>(text_columns - 1, 52));
    const int16_t left = 2;
    const auto width = static_cast<int16_t>(right - left + 1);
    c_position_twindow(PROMPT_WINDOW, left, screen_rows - 3, right, screen_rows - 2);
    c_set_twindow(PROMPT_WINDOW, 1, 1);
    c_write(PROMPT_WINDOW, "Enter picture file name (.svg .pdf .eps .png)");
    c_set_tposition(PROMPT_WINDOW, 1, 2);
    std::array<char, PICTURE_NAME_ENTRY + 1> line{};
    const int16_t max = std::min<int16_t>(PICTURE_NAME_ENTRY, static_cast<int16_t>(width - 1));
    const bool entered = c_read_entry(PROMPT_WINDOW, "", max, line.data()) != ENTRY_CANCELLED;
    c_set_twindow(PROMPT_WINDOW, 0, 1);
    c_restore_gstate();
    return entered ? std::string(line.data()) : std::string();
}

figtool::Figure figure_as_it_stands() {
    figtool::Figure figure;
    figure.header = current_figure;
    figure.elements.assign(detail_array, detail_array + detail_count);
    return figure;
}

}  // namespace

#ifdef __EMSCRIPTEN__

// The page has no cairo and no compression: it writes the pictures that
// are text, SVG and EPS, with the same writers, and hands them to the
// browser as a download.
bool write_figure_picture(const std::string& path, std::string& error) {
    const bool svg = ascii::equal_ignoring_case(
        std::string_view(path).substr(path.size() >= 4 ? path.size() - 4 : 0), ".svg");
    const bool eps = ascii::equal_ignoring_case(
        std::string_view(path).substr(path.size() >= 4 ? path.size() - 4 : 0), ".eps");
    if (!svg && !eps) {
        error = "the page writes .svg and .eps pictures";
        return false;
    }
    const figtool::Format format = svg ? figtool::Format::SVG : figtool::Format::EPS;
    const std::optional<figtool::FittedPicture> fitted =
        figtool::fitted_picture(figure_as_it_stands(), format, error);
    if (!fitted) return false;
    const std::string text = figtool::picture_text(*fitted, format);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!dev::machine().host || !dev::machine().host->offer_download(name.c_str(), text)) {
        error = "the browser took no download";
        return false;
    }
    return true;
}

#else

bool write_figure_picture(const std::string& path, std::string& error) {
    const std::optional<figtool::Format> format = figtool::format_of(path);
    if (!format) {
        error = "name the picture .svg, .pdf, .eps or .png";
        return false;
    }
    const std::optional<figtool::FittedPicture> fitted =
        figtool::fitted_picture(figure_as_it_stands(), *format, error);
    return fitted && figtool::write_picture(path, *format, fitted->frame, fitted->shapes,
                                            fitted->picture, error);
}

#endif

void picture_command() {
    std::string name = ask_picture_name();
    if (name.empty()) return;
    // A name without an extension is an SVG picture.
    std::array<char, FILE_NAME_SIZE> composed{};
    std::array<char, 8> unused{};
    c_make_file_name(name.c_str(), ".svg", ".", composed.data(), unused.data(), composed.size(),
                     unused.size());
    std::string error;
    if (!write_figure_picture(composed.data(), error))
        c_error_format("%.80s: %.80s", composed.data(), error.c_str());
}

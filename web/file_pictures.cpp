// The files panel's "picture" of a stored figures file: an SVG picture of
// each live figure, byte for byte what `figtool export FILE NAME -o OUT.svg`
// writes (the same reading through figfile, the same picture writers),
// named STEM-FIGURE.svg as `figtool export --all` names its files. A file
// that cannot be read whole gives no picture at all, only the reason.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "figfile.h"
#include "figure_picture.h"
#include "journal.h"
#include "open_file.h"
#include "picture_names.h"

// The page asks through figedHost.pictures(name) (web/host_support.js),
// which gives the file's path and takes the pictures, or the problem.
EM_JS(int, figed_picture_path, (char* out, int size), {
    const path = figedStorage.folder + '/' + figedHost.picturing.file;
    if (lengthBytesUTF8(path) >= size) return 0;
    stringToUTF8(path, out, size);
    return 1;
});
EM_JS(void, figed_picture_made, (const char* name, const char* data, int size), {
    figedHost.picturing.pictures.push(
        {name : UTF8ToString(name), bytes : HEAPU8.slice(data, data + size)});
});
EM_JS(void, figed_picture_problem, (const char* text),
      { figedHost.picturing.problem = UTF8ToString(text); });

namespace {

using Pictures = std::vector<std::pair<std::string, std::string>>;  // file name, bytes

std::string at_byte(int64_t offset) { return " at byte " + std::to_string(offset); }

// Why the walk stopped short of the chain's end, for the panel.
std::string damage(const figfile::Chain& chain, figfile::Chain::Step step) {
    const figfile::Search stop = figfile::stop_of(chain, step);
    switch (stop.outcome) {
        case figfile::Outcome::Version:
            if (stop.offset == 0) return "is not a figures file of this editor";
            return "is damaged" + at_byte(stop.offset) + ": version " +
                   std::to_string(stop.header.version) + ", not " + std::to_string(FIG_VERSION);
        case figfile::Outcome::BadCount:
            return "is damaged" + at_byte(stop.offset) + ": bad record count " +
                   std::to_string(stop.header.count);
        default:
            return "cannot be read" + at_byte(stop.offset);
    }
}

// The pictures of every live figure of the file at path, or why there are
// none (an empty problem: the pictures are good).
std::string file_pictures(const std::string& path, const std::string& stem, Pictures& out) {
    // A save cut short leaves bytes of two versions until the editor puts
    // the old ones back, as figtool would before reading.
    if (figfile::change_pending(path))
        return "has a save not yet finished (the editor puts it right when it opens the file)";
    const figfile::Opened opened = figfile::open_regular(path.c_str(), figfile::Access::Read);
    if (!opened.file) return "cannot be opened: " + opened.reason();
    figfile::Chain chain(opened.file.get());
    if (!chain.start()) return "cannot be read";
    figtool::PictureNames names;
    figtool::Figure figure;
    for (;;) {
        const figfile::Chain::Step step = chain.next();
        if (step == figfile::Chain::Step::End) break;
        if (step != figfile::Chain::Step::Record) return damage(chain, step);
        if (chain.header().deleted != 0) continue;
        figure.header = chain.header();
        figure.offset = chain.offset();
        figure.elements.resize(static_cast<size_t>(std::max<int16_t>(figure.header.count, 0)));
        if (chain.read_details(figure.elements) < static_cast<int>(figure.elements.size()))
            return "is damaged" + at_byte(figure.offset) + ": the file ends inside a figure";
        figure.elements.resize(static_cast<size_t>(figfile::elements_in_use(figure.elements)));
        std::string error;
        const std::optional<figtool::FittedPicture> fitted =
            figtool::fitted_picture(figure, figtool::Format::SVG, error);
        const std::string file = stem + "-" + names.next(stored_name(figure.header)) + ".svg";
        if (!fitted) return "cannot be pictured (" + file + "): " + error;
        out.emplace_back(file, figtool::picture_text(*fitted, figtool::Format::SVG));
    }
    if (out.empty()) return "has no figures to picture";
    return {};
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void figed_file_pictures() {
    std::array<char, 256> path{};
    if (!figed_picture_path(path.data(), path.size())) {
        figed_picture_problem("has a name too long to open");
        return;
    }
    const std::string full(path.data());
    const std::string file = full.substr(full.rfind('/') + 1);
    const size_t dot = file.rfind('.');
    const std::string stem = dot == 0 || dot == std::string::npos ? file : file.substr(0, dot);
    Pictures pictures;
    const std::string problem = file_pictures(full, stem, pictures);
    if (!problem.empty()) {
        figed_picture_problem(problem.c_str());
        return;
    }
    for (const auto& [name, bytes] : pictures)
        figed_picture_made(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

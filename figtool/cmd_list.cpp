// figtool list FILE [--json]: the live figures in file order.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "json.h"
#include "report.h"
#include "stored_figures.h"

namespace figtool {

namespace {

struct ListOptions {
    std::string file;
    bool json = false;
};

// Appends text padded to width: on the left (numbers), or on the right.
void column(std::string& line, std::string_view text, size_t width, bool right_aligned) {
    const size_t pad = text.size() < width ? width - text.size() : 0;
    if (right_aligned) line.append(pad, ' ');
    line.append(text);
    if (!right_aligned) line.append(pad, ' ');
}

std::string integer_text(long long value) {
    std::array<char, 24> text{};
    return {text.data(), std::to_chars(text.data(), text.data() + text.size(), value).ptr};
}

// The table, built as one text: a list of many figures is written in one go
// rather than a formatted call per field.
void print_table(const std::vector<Figure>& figures) {
    std::string out =
        "NAME             ELEMENTS  SLOTS      SCALE   ORIGIN_X   ORIGIN_Y     OFFSET   SIZE\n";
    out.reserve(out.size() * (figures.size() + 1));
    for (const Figure& f : figures) {
        column(out, printable(f.header.name), 16, false);
        column(out, integer_text(static_cast<long long>(f.elements.size())), 9, true);
        column(out, integer_text(f.header.count), 7, true);
        column(out, number_text(f.header.scale), 11, true);
        column(out, number_text(f.header.origin_x), 11, true);
        column(out, number_text(f.header.origin_y), 11, true);
        column(out, integer_text(f.offset), 11, true);
        column(out, integer_text(figfile::record_size(f.header.count)), 7, true);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void print_json(const std::string& path, const std::vector<Figure>& figures) {
    std::printf("{\"file\": %s, \"figures\": [", json_string(path).c_str());
    const char* separator = "\n";
    for (const Figure& f : figures) {
        std::printf(
            "%s  {\"name\": %s, \"elements\": %zu, \"slots\": %d, \"scale\": %s, \"origin\": [%s, "
            "%s], \"offset\": %lld, \"size\": %lld}",
            separator, json_string(f.header.name).c_str(), f.elements.size(), f.header.count,
            json_number(f.header.scale).c_str(), json_number(f.header.origin_x).c_str(),
            json_number(f.header.origin_y).c_str(), static_cast<long long>(f.offset),
            static_cast<long long>(figfile::record_size(f.header.count)));
        separator = ",\n";
    }
    std::printf("%s]}\n", figures.empty() ? "" : "\n");
}

int run_list(const ListOptions& o) {
    const std::string path = figures_file_path(o.file);
    figfile::File file = open_figures_file(path, false);
    if (!file) return EXIT_TROUBLE;
    std::vector<Figure> figures;
    const int status = read_live_figures(file.get(), path, figures);
    if (status != EXIT_OK) return status;
    if (o.json)
        print_json(path, figures);
    else
        print_table(figures);
    return EXIT_OK;
}

}  // namespace

void define_list(CLI::App& command, Action& action) {
    auto o = std::make_shared<ListOptions>();
    add_file_operand(command, o->file);
    command.add_flag("--json", o->json, "One JSON object for scripts");
    command.footer(
        "Shows each live figure in file order: name, elements in use, slots of its record, "
        "scale, origin, offset of its record and the record's size in bytes.");
    command.callback([o, &action] { action = [o] { return run_list(*o); }; });
}

void add_file_operand(CLI::App& command, std::string& file) {
    command.add_option("FILE", file, "The figures file (\".fig\" is added as the editor does)")
        ->required();
}

}  // namespace figtool

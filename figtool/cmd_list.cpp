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

// A number right-aligned to width, written as number_text and std::to_string
// would, without a string of its own.
template <class Number>
void number_column(std::string& line, Number value, size_t width) {
    std::array<char, 32> text;
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    column(line, std::string_view(text.data(), static_cast<size_t>(end - text.data())), width,
           true);
}

constexpr std::string_view TABLE_HEAD =
    "NAME             ELEMENTS  SLOTS      SCALE   ORIGIN_X   ORIGIN_Y     OFFSET   SIZE\n";

// One row of the table.
void table_row(std::string& out, const Figure& f) {
    column(out, printable(f.header.name), 16, false);
    number_column(out, static_cast<long long>(f.elements.size()), 9);
    number_column(out, f.header.count, 7);
    number_column(out, f.header.scale, 11);
    number_column(out, f.header.origin_x, 11);
    number_column(out, f.header.origin_y, 11);
    number_column(out, static_cast<long long>(f.offset), 11);
    number_column(out, static_cast<long long>(figfile::record_size(f.header.count)), 7);
    out += '\n';
}

// The table, built as one text while the file is walked and written in one
// go when the walk has gone well.
int print_table(FILE* file, const std::string& path) {
    std::string out(TABLE_HEAD);
    const int status =
        visit_live_figures(file, path, [&out](const Figure& f) { table_row(out, f); });
    if (status == EXIT_OK) std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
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
    if (!o.json) return print_table(file.get(), path);
    std::vector<Figure> figures;
    const int status = read_live_figures(file.get(), path, figures);
    if (status == EXIT_OK) print_json(path, figures);
    return status;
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

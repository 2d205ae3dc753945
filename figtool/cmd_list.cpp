// figtool list FILE [--json]: the live figures in file order.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "json.h"
#include "list_table.h"
#include "report.h"
#include "stored_figures.h"

namespace figtool {

namespace {

struct ListOptions {
    std::string file;
    bool json = false;
};

// The table, written in one go when the walk has gone well.
int print_table(FILE* file, const std::string& path) {
    ListTable table;
    const int status = visit_live_figures(file, path, [&table](const Figure& f) { table.add(f); });
    if (status != EXIT_OK) return status;
    const std::string text = table.text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return status;
}

void print_json(const std::string& path, const std::vector<Figure>& figures) {
    std::printf("{\"file\": %s, \"figures\": [", json_string(path).c_str());
    const char* separator = "\n";
    for (const Figure& f : figures) {
        std::printf(
            "%s  {\"name\": %s, \"records\": %zu, \"elements\": %zu, \"slots\": %d, \"scale\": "
            "%s, \"origin\": [%s, %s], \"offset\": %lld, \"size\": %lld}",
            separator, json_string(f.header.name).c_str(), f.elements.size(), f.elements.size(),
            f.header.count, json_number(f.header.scale).c_str(),
            json_number(f.header.origin_x).c_str(), json_number(f.header.origin_y).c_str(),
            static_cast<long long>(f.offset),
            static_cast<long long>(figfile::record_size(f.header.count)));
        separator = ",\n";
    }
    std::printf("%s]}\n", figures.empty() ? "" : "\n");
}

int run_list(const ListOptions& o) {
    const std::string path = figures_file_path(o.file);
    int opened = EXIT_OK;
    figfile::File file = open_figures_file(path, opened);
    if (!file) return opened;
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
        "Shows each live figure in file order: name, records in use (the type-and-point "
        "records that show prints, not drawn elements: a rectangle is five), slots of its "
        "record, scale, origin, offset of its record and the record's size in bytes. The JSON "
        "gives the records in use as \"records\", and as \"elements\" too, the name they "
        "had first. Names are escaped "
        "as in the JSON output (\\u009b for the byte 0x9B, \\\" for a quote).");
    command.callback([o, &action] { action = [o] { return run_list(*o); }; });
}

}  // namespace figtool

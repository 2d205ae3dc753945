// figtool list FILE [--json]: the live figures in file order.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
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

void print_table(const std::vector<Figure>& figures) {
    std::printf("%-16s %8s %6s %10s %10s %10s %10s %6s\n", "NAME", "ELEMENTS", "SLOTS", "SCALE",
                "ORIGIN_X", "ORIGIN_Y", "OFFSET", "SIZE");
    for (const Figure& f : figures)
        std::printf("%-16s %8zu %6d %10g %10g %10g %10lld %6lld\n",
                    printable(f.header.name).c_str(), f.elements.size(), f.header.count,
                    static_cast<double>(f.header.scale), static_cast<double>(f.header.origin_x),
                    static_cast<double>(f.header.origin_y), static_cast<long long>(f.offset),
                    static_cast<long long>(figfile::record_size(f.header.count)));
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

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

// Prints the live figures as a text table or as one JSON object. define_list ties the options to
// the parser and stores an action; run_list, called after parsing, resolves and opens the file,
// then picks the form. Both forms gather the figures first and print after a walk that ended with
// EXIT_OK, so a damaged file gives no half-written listing.
struct ListOptions {
    std::string file;
    bool json = false;
};

// Text gathered up to a block and written in blocks, so that a listing of
// any length takes the same memory.
class Blocks {
public:
    static constexpr size_t BLOCK = 1 << 16;
    std::string& text() { return text_; }
    void written_if_full() {
        if (text_.size() >= BLOCK) flush();
    }
    void flush() {
        std::fwrite(text_.data(), 1, text_.size(), stdout);
        text_.clear();
    }

private:
    std::string text_;
};

// Two walks: the first finds the widths of the columns (and that the chain
// can be followed to its end: a broken file lists nothing), the second
// writes each row as it meets its figure.
int print_table(FILE* file, const std::string& path) {
    ListTable table;
    int status = visit_live_figures(file, path, [&table](const Figure& f) { table.measure(f); });
    if (status != EXIT_OK) return status;
    Blocks out;
    table.head(out.text());
    status = visit_live_figures(file, path, [&](const Figure& f) {
        table.row(f, out.text());
        out.written_if_full();
    });
    out.flush();
    return status;
}

// One walk to see that the chain can be followed to its end (a broken file
// lists nothing), a second that writes each figure as it meets it.
int print_json(FILE* file, const std::string& path) {
    int status = visit_live_figures(file, path, [](const Figure&) {});
    if (status != EXIT_OK) return status;
    std::printf("{\"file\": %s, \"figures\": [", json_string(path).c_str());
    const char* separator = "\n";
    status = visit_live_figures(file, path, [&separator](const Figure& f) {
        std::printf(
            "%s  {\"name\": %s, \"records\": %zu, \"elements\": %zu, \"slots\": %d, \"scale\": "
            "%s, \"origin\": [%s, %s], \"offset\": %lld, \"size\": %lld}",
            separator, json_string(f.header.name).c_str(), f.elements.size(), f.elements.size(),
            f.header.count, json_number(f.header.scale).c_str(),
            json_number(f.header.origin_x).c_str(), json_number(f.header.origin_y).c_str(),
            static_cast<long long>(f.offset),
            static_cast<long long>(figfile::record_size(f.header.count)));
        separator = ",\n";
    });
    std::printf("%s]}\n", *separator == '\n' ? "" : "\n");
    return status;
}

int run_list(const ListOptions& o) {
    const std::string path = figures_file_path(o.file);
    int opened = EXIT_OK;
    figfile::File file = open_figures_file(path, opened);
    if (!file) return opened;
    return o.json ? print_json(file.get(), path) : print_table(file.get(), path);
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

// figtool list FILE [--json]: the live figures in file order.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// A row of the table in a buffer of its own: fields placed by hand, so that
// a list of many figures costs no string per field. A field wider than its
// column pushes the rest to the right, as padding to a minimum width does.
class Row {
public:
    // Text padded to width on the right.
    void left(std::string_view text, size_t width) {
        put(text);
        pad(width, text.size());
    }
    // A number padded to width on the left, written as std::to_chars does
    // (as number_text and std::to_string write it).
    template <class Number>
    void right(Number value, size_t width) {
        std::array<char, 32> text;
        const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
        const auto size = static_cast<size_t>(end - text.data());
        pad(width, size);
        put({text.data(), size});
    }
    void end_into(std::string& out) {
        text_[size_++] = '\n';
        out.append(text_.data(), size_);
    }

private:
    void put(std::string_view text) {
        std::memcpy(text_.data() + size_, text.data(), text.size());
        size_ += text.size();
    }
    void pad(size_t width, size_t used) {
        if (used >= width) return;
        std::memset(text_.data() + size_, ' ', width - used);
        size_ += width - used;
    }

    // Room for the widest row: a 16-byte name and seven numbers of at most
    // 32 characters each, the padding included, and the newline.
    std::array<char, 16 + 7 * 32 + 1> text_;
    size_t size_ = 0;
};

constexpr std::string_view TABLE_HEAD =
    "NAME             ELEMENTS  SLOTS      SCALE   ORIGIN_X   ORIGIN_Y     OFFSET   SIZE\n";

// One row of the table.
void table_row(std::string& out, const Figure& f) {
    std::array<char, FIG_NAME_SIZE> name;
    const size_t length = strnlen(f.header.name, FIG_NAME_SIZE - 1);
    for (size_t i = 0; i < length; ++i) name[i] = printable_char(f.header.name[i]);
    Row row;
    row.left({name.data(), length}, 16);
    row.right(static_cast<long long>(f.elements.size()), 9);
    row.right(f.header.count, 7);
    row.right(f.header.scale, 11);
    row.right(f.header.origin_x, 11);
    row.right(f.header.origin_y, 11);
    row.right(static_cast<long long>(f.offset), 11);
    row.right(static_cast<long long>(figfile::record_size(f.header.count)), 7);
    row.end_into(out);
}

// The table, built as one text while the file is walked and written in one
// go when the walk has gone well.
int print_table(FILE* file, const std::string& path) {
    std::string out(TABLE_HEAD);
    // A row is about as long as a record of a few elements: room for the
    // file's size saves copying the text as it grows.
    struct stat st {};
    if (fstat(fileno(file), &st) == 0 && st.st_size > 0)
        out.reserve(static_cast<size_t>(std::min<off_t>(st.st_size, off_t{1} << 30)));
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

// figtool compact FILE: the file rewritten with only its live figures, in
// order, each in a record of its allotment. The new file is written beside
// the old one and replaces it only when it is complete and on the disk.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "commands.h"
#include "report.h"
#include "stored_figures.h"

namespace figtool {

namespace {

struct CompactOptions {
    std::string file;
};

// Writes the figures one after the other from offset 0; the bytes written,
// or -1 with error the reason of the call that failed.
int64_t write_figures(FILE* out, const std::vector<Figure>& figures, int& error) {
    int64_t offset = 0;
    for (const Figure& f : figures) {
        const auto n = static_cast<int16_t>(f.elements.size());
        // A figure of more elements than an allotment holds keeps them all.
        const int16_t capacity = std::max(figfile::allotment(n), n);
        FIG_HEADER header = f.header;
        header.deleted = 0;
        if (!figfile::write_record(out, offset, header, f.elements, capacity)) {
            error = errno != 0 ? errno : EIO;
            return -1;
        }
        offset += figfile::record_size(capacity);
    }
    return offset;
}

int run_compact(const CompactOptions& o) {
    const std::string path = figures_file_path(o.file);
    // The file's lock is held from the first read to the rename, so that no
    // change of another writer goes into the old file once it is read; a
    // writer that waited for it finds the new file under the name.
    figfile::Change change(path);
    if (const int entered = enter_change(change, figfile::Access::Read); entered != EXIT_OK)
        return entered;
    struct stat st {};
    if (fstat(fileno(change.file()), &st) != 0) {
        report(path, "cannot read the file");
        return EXIT_TROUBLE;
    }
    std::vector<Figure> figures;
    if (read_live_figures(change.file(), path, figures) != EXIT_OK) {
        report(path, "not compacted: the file is damaged (figtool check tells more)");
        return EXIT_TROUBLE;
    }
    AtomicFile out;
    if (!out.open(path)) {
        report(path, "not compacted: " + out.error());
        return EXIT_TROUBLE;
    }
    int error = 0;
    const int64_t size = write_figures(out.stream(), figures, error);
    if (size < 0 || !out.commit()) {
        report(path, "not compacted: " + (size < 0 ? std::string("write error: ") +
                                                         std::strerror(error)
                                                   : out.error()));
        return EXIT_TROUBLE;
    }
    std::printf("%s: %zu live figures kept; %lld bytes before, %lld after\n", path.c_str(),
                figures.size(), static_cast<long long>(st.st_size), static_cast<long long>(size));
    return EXIT_OK;
}

}  // namespace

void define_compact(CLI::App& command, Action& action) {
    auto o = std::make_shared<CompactOptions>();
    add_file_operand(command, o->file);
    command.footer(
        "Superseded records are dropped; each live figure gets a record of its allotment. The "
        "new file is written in the same folder, synced, and renamed over the old one; on any "
        "failure the old file stays as it was. A damaged file is not compacted.");
    command.callback([o, &action] { action = [o] { return run_compact(*o); }; });
}

}  // namespace figtool

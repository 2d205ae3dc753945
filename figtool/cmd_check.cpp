// figtool check FILE: walks the whole chain, reports every problem with its
// offset (runs of one problem and the lines past a bound as ProblemLines
// keeps them), and the file's live, superseded and free space. Changes
// nothing.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "drawing.h"
#include "live_names.h"
#include "problem_lines.h"
#include "report.h"
#include "stored_figures.h"

namespace figtool {

namespace {

struct CheckOptions {
    std::string file;
};

// Totals for the summary. free_slot_bytes is a part of live_bytes, not an addition to it, and a
// record of a wrong version is counted in none of the figures and bytes here.
struct Space {
    int live = 0, superseded = 0;
    int64_t live_bytes = 0, superseded_bytes = 0, free_slot_bytes = 0, outside_bytes = 0;
};

class Checker {
public:
    explicit Checker(const std::string& path) : path_(path), problems_(path) {}

    void problem(int64_t offset, std::string_view message) { problems_.add(offset, message); }

    // The elements in use of a live figure, and its header's numbers.
    void check_figure(int64_t offset, const FIG_HEADER& h, const LiveNames::Folded& name,
                      const std::vector<FIG_DETAIL>& slots) {
        const auto figure = [&h] { return "figure " + printable(h.name); };
        if (!std::isfinite(h.scale) || !std::isfinite(h.origin_x) || !std::isfinite(h.origin_y))
            problem(offset, figure() + ": scale or origin not finite");
        if (h.count > MAX_DETAILS)
            problem(offset, figure() + ": " + std::to_string(h.count) +
                                " slots, more than the editor can load (" +
                                std::to_string(MAX_DETAILS) + ")");
        const int64_t first = live_names_.first_of(name, offset);
        if (first != offset)
            problem(offset, figure() + ": a second live figure of the name of the one at offset " +
                                std::to_string(first) +
                                " (names match without case); the editor loads the one at "
                                "offset " +
                                std::to_string(first));
        const int16_t in_use = figfile::elements_in_use(slots);
        for (int16_t i = 0; i < in_use; ++i) {
            const FIG_DETAIL& d = slots[static_cast<size_t>(i)];
            const bool known = is_known_type(d.type);
            if (known && (d.type <= 0 || (std::isfinite(d.x) && std::isfinite(d.y)))) continue;
            const std::string element = figure() + ", element " + std::to_string(i + 1);
            problem(offset + figfile::record_size(i),
                    known ? element + ": coordinates that are not finite"
                          : element + ": unknown element type " + std::to_string(d.type));
        }
        ++space_.live;
        space_.live_bytes += figfile::record_size(h.count);
        space_.free_slot_bytes += int64_t{figfile::DETAIL_SIZE} * (h.count - in_use);
    }

    // Walks the chain; false when the file cannot be read at all.
    bool walk(FILE* file) {
        struct stat st {};
        if (fstat(fileno(file), &st) != 0) return false;
        file_size_ = st.st_size;
        figfile::Chain chain(file);
        if (!chain.start()) return false;
        for (;;) {
            const figfile::Chain::Step step = chain.next();
            if (step == figfile::Chain::Step::Record) {
                if (!(is_live(chain.header()) ? live_record(chain) : record(chain))) return true;
                continue;
            }
            check_waiting();
            if (step == figfile::Chain::Step::End) {
                end_of_chain(chain.offset());
                return true;
            }
            if (step == figfile::Chain::Step::BadCount) {
                problem(chain.offset(), "bad record count " + std::to_string(chain.header().count) +
                                            ": the chain cannot be followed past it");
                return true;
            }
            // A wrong version is reported with the record; the walk goes on
            // by its count, as far as it leads.
            if (step != figfile::Chain::Step::Version) {
                problem(chain.offset(), std::string("read error: ") + std::strerror(errno));
                return true;
            }
            if (!record(chain)) return true;
        }
    }

    void summary() {
        problems_.finish();
        std::printf("%s: live figures: %d, %lld bytes, %lld of them in free slots\n", path_.c_str(),
                    space_.live, static_cast<long long>(space_.live_bytes),
                    static_cast<long long>(space_.free_slot_bytes));
        std::printf("%s: superseded records: %d, %lld bytes (free for new figures)\n",
                    path_.c_str(), space_.superseded,
                    static_cast<long long>(space_.superseded_bytes));
        std::printf("%s: outside the chain: %lld bytes\n", path_.c_str(),
                    static_cast<long long>(space_.outside_bytes));
        const int64_t problems = problems_.count();
        if (problems == 0)
            std::printf("%s: no problems found\n", path_.c_str());
        else
            std::printf("%s: %lld problem%s found\n", path_.c_str(),
                        static_cast<long long>(problems), problems == 1 ? "" : "s");
    }

    int64_t problems() const { return problems_.count(); }

private:
    static bool is_live(const FIG_HEADER& h) { return h.deleted == 0 && h.count >= 0; }

    // A live figure of the right version, read into the queue of figures
    // waiting to be checked; false when the walk cannot go on past it.
    bool live_record(figfile::Chain& chain) {
        if (waiting_count_ == AHEAD) check_first_waiting();
        Waiting& w = waiting_[(first_waiting_ + waiting_count_) % AHEAD];
        w.header = chain.header();
        w.offset = chain.offset();
        if (!read_slots(chain, w.slots)) return false;
        w.name = LiveNames::fold(w.header.name);
        live_names_.fetch_ahead(w.name);
        ++waiting_count_;
        return true;
    }

    void check_first_waiting() {
        const Waiting& w = waiting_[first_waiting_];
        check_figure(w.offset, w.header, w.name, w.slots);
        first_waiting_ = (first_waiting_ + 1) % AHEAD;
        --waiting_count_;
    }

    // Every figure waiting, in file order: before anything else is
    // reported, so that the problems stay in the order of their offsets.
    void check_waiting() {
        while (waiting_count_ > 0) check_first_waiting();
    }

    // The current record's slots; false (a torn record reported) when the
    // file ends before them.
    bool read_slots(figfile::Chain& chain, std::vector<FIG_DETAIL>& slots) {
        const FIG_HEADER& h = chain.header();
        const int64_t offset = chain.offset();
        slots.resize(static_cast<size_t>(h.count));
        const int got = chain.read_details(slots);
        if (got >= static_cast<int>(slots.size())) return true;
        check_waiting();
        space_.outside_bytes = file_size_ - offset;
        problem(offset, "torn record: its " + std::to_string(h.count) +
                            " slots end past the end of the file (" + std::to_string(got) +
                            " there)");
        return false;
    }

    // A superseded record, or one of a wrong version (the figures waiting
    // are checked before its step comes here); false when the walk cannot go
    // on past it.
    bool record(figfile::Chain& chain) {
        const FIG_HEADER h = chain.header();
        const int64_t offset = chain.offset();
        if (h.count < 0) return true;  // the next step reports the count
        if (!read_slots(chain, slots_)) return false;
        if (h.version != FIG_VERSION) {
            problem(offset, version_problem(h.version));
        } else {
            ++space_.superseded;
            space_.superseded_bytes += figfile::record_size(h.count);
        }
        return true;
    }

    // The message of a wrong version, made once for a run of the same one.
    const std::string& version_problem(int32_t version) {
        if (version_message_.empty() || version != version_) {
            version_ = version;
            version_message_ = "version should be " + std::to_string(FIG_VERSION) + " but is " +
                               std::to_string(version);
        }
        return version_message_;
    }

    // Bytes after the last whole record are a torn header.
    void end_of_chain(int64_t offset) {
        // A chain that ends exactly at the end of the file is whole. One that ends at 236 in a
        // file of 240 bytes leaves 4, fewer than the 36 of a header.
        if (file_size_ <= offset) return;
        space_.outside_bytes = file_size_ - offset;
        problem(offset, "torn header: " + std::to_string(space_.outside_bytes) +
                            " bytes at the end of the file, too few for a header");
    }

    std::string path_;
    int64_t file_size_ = 0;
    ProblemLines problems_;
    int32_t version_ = 0;
    std::string version_message_;
    Space space_;
    LiveNames live_names_;
    std::vector<FIG_DETAIL> slots_;  // the slots of the record read last
    // Live figures read but not yet checked: the places of their names are
    // fetched from memory while the next ones are read, so that a table of
    // names larger than the cache does not make each figure wait for it.
    struct Waiting {
        int64_t offset = 0;
        FIG_HEADER header{};
        LiveNames::Folded name;
        std::vector<FIG_DETAIL> slots;
    };
    static constexpr size_t AHEAD = 16;
    std::array<Waiting, AHEAD> waiting_;
    size_t first_waiting_ = 0, waiting_count_ = 0;
};

int run_check(const CheckOptions& o) {
    const std::string path = figures_file_path(o.file);
    int opened = EXIT_OK;
    figfile::File file = open_figures_file(path, opened);
    if (!file) return opened;
    Checker checker(path);
    if (!checker.walk(file.get())) {
        report(path, "cannot read the file");
        return EXIT_TROUBLE;
    }
    checker.summary();
    return checker.problems() == 0 ? EXIT_OK : EXIT_PROBLEMS;
}

}  // namespace

void define_check(CLI::App& command, Action& action) {
    auto o = std::make_shared<CheckOptions>();
    add_file_operand(command, o->file);
    command.footer(
        "Reports, each with its offset: wrong versions, bad record counts, torn records, two "
        "live figures of one name, more slots than the editor can load, unknown element types "
        "and coordinates that are not finite; then the live, superseded and free space. The "
        "same problem in record after record is one line with the offsets of the first and "
        "the last and how many there were; past 100 lines the rest are counted. Exit status 1 "
        "when a problem was found.");
    command.callback([o, &action] { action = [o] { return run_check(*o); }; });
}

}  // namespace figtool

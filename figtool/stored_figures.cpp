/*
 * Reads and opens figures files through figfile and turns its outcomes into printed messages and
 * exit statuses. A read starts at open_figures_file, which has an interrupted change undone before
 * it opens the stream; that stream then serves a lookup by name or a walk over the live figures. A
 * change goes through enter_change instead, and close_written ends a stream that was written.
 * Failures are reported where they are found, so a caller has only to pass the status on.
 */
#include "stored_figures.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "change.h"
#include "open_file.h"
#include "report.h"

namespace figtool {

namespace fs = std::filesystem;

namespace {

// The figure whose header the chain has just read, with the elements in use
// of its slots; false (reported) when the file ends inside its record.
bool read_current(figfile::Chain& chain, const std::string& path, Figure& out) {
    out.header = chain.header();
    out.offset = chain.offset();
    std::vector<FIG_DETAIL>& slots = out.elements;  // its room kept from the figure before
    // A negative count is taken as 0, since the cast to size_t would turn it into a huge size. A
    // resize within the capacity left by an earlier figure allocates nothing.
    slots.resize(static_cast<size_t>(std::max<int16_t>(out.header.count, 0)));
    const int got = chain.read_details(slots);
    if (got < static_cast<int>(slots.size())) {
        report_at(path, out.offset,
                  "figure " + printable(out.header.name) + ": the file ends inside its record");
        return false;
    }
    // The slots after the last one in use are cut off: with 8 slots and the last type above 0 at
    // index 4, 5 elements remain.
    slots.resize(static_cast<size_t>(figfile::elements_in_use(slots)));
    return true;
}

// Says once, on standard error, that the program waits for another's lock.
figfile::Waiting waiting_notice(const std::string& path) {
    // The closure keeps its own copy of path and its own flag, so it stays quiet after its first
    // call, while a new notice starts afresh.
    return [path, said = false]() mutable {
        if (said) return;
        said = true;
        report(path, "waiting for another program to finish changing " +
                         fs::path(path).filename().string());
    };
}

// A save or header write into the file that was cut short is undone before
// anything reads it; false (reported) when that cannot be done here.
void report_unsettled(const std::string& path) {
    report(path, "a save into it was cut short and cannot be undone here (it and " +
                     figfile::journal_path(path) + " must be writable)");
}

// EXIT_OK once nothing cut short is left to undo; otherwise reported, and
// EXIT_PROBLEMS when another program is changing the file.
int settle(const std::string& path) {
    // This may wait for another program's lock, up to LOCK_WAIT, and calls the notice meanwhile.
    const figfile::Pending pending =
        figfile::settle_interrupted_change(path, figfile::LOCK_WAIT, waiting_notice(path));
    switch (pending) {
        case figfile::Pending::None:
        case figfile::Pending::Undone:
            return EXIT_OK;
        case figfile::Pending::Refused:
            report(path, figfile::side_file_problem(path));
            return EXIT_TROUBLE;
        case figfile::Pending::Busy:
            report(path, "another program is changing the file (try again when it is done)");
            return EXIT_PROBLEMS;
        // The one outcome that leaves the switch: an interrupted change is still in the file, so
        // the file must not be read.
        case figfile::Pending::CannotUndo:
            break;
    }
    report_unsettled(path);
    return EXIT_TROUBLE;
}

}  // namespace

figfile::File open_figures_file(const std::string& path, int& status) {
    // Settling comes before opening, so that the stream does not read data that the undo is about
    // to replace. On success status is already EXIT_OK and stays so.
    status = settle(path);
    if (status != EXIT_OK) return nullptr;
    figfile::Opened opened = figfile::open_regular(path.c_str(), figfile::Access::Read);
    if (!opened.file) {
        report(path, opened.reason());
        status = EXIT_TROUBLE;
        return nullptr;
    }
    // Whole-file walks read in large blocks rather than the default 4 KB.
    std::setvbuf(opened.file.get(), nullptr, _IOFBF, 1 << 16);
    // The file is a member of opened, not a local variable of its own, so the return would not
    // move it without being told to.
    return std::move(opened.file);
}

int read_named_figure(FILE* file, const std::string& path, const std::string& name, Figure& out) {
    const figfile::Search found = figfile::find_figure(file, name.c_str(), figfile::Case::Ignored);
    // A missing name is told apart from a failed search: the file was readable, so the status is
    // the milder EXIT_PROBLEMS. Up to here out is untouched.
    if (found.outcome == figfile::Outcome::NotFound) {
        report(path, "no figure named " + printable(name));
        return EXIT_PROBLEMS;
    }
    if (found.outcome != figfile::Outcome::Found) {
        report_search_stop(path, found);
        return EXIT_TROUBLE;
    }
    out.header = found.header;
    out.offset = found.offset;
    std::vector<FIG_DETAIL>& slots = out.elements;
    slots.resize(static_cast<size_t>(found.header.count));
    const int got = figfile::read_details(file, found.offset, found.header, slots);
    // After a short read out already holds the header and some slots, so it must not be used
    // unless the status is EXIT_OK.
    if (got < static_cast<int>(slots.size())) {
        report_at(path, out.offset,
                  "figure " + printable(out.header.name) + ": the file ends inside its record");
        return EXIT_TROUBLE;
    }
    slots.resize(static_cast<size_t>(figfile::elements_in_use(slots)));
    return EXIT_OK;
}

void report_search_stop(const std::string& path, const figfile::Search& stop) {
    switch (stop.outcome) {
        case figfile::Outcome::BadCount:
            report_at(path, stop.offset, "bad record count " + std::to_string(stop.header.count));
            return;
        case figfile::Outcome::ReadError:
            // errno is read only here, so a caller must come straight from the failed read, with
            // no call between that could change it.
            report_at(path, stop.offset, std::string("read error: ") + std::strerror(errno));
            return;
        case figfile::Outcome::SeekError:
            report_at(path, stop.offset, "cannot move to the record");
            return;
        case figfile::Outcome::Version:
            report_at(path, stop.offset,
                      "version should be " + std::to_string(FIG_VERSION) + " but is " +
                          std::to_string(stop.header.version));
            return;
        case figfile::Outcome::Found:
        case figfile::Outcome::NotFound:
        // These outcomes are no break in the chain and print nothing; a caller that counts one as
        // a failure has to report it itself, as read_named_figure does for NotFound.
        case figfile::Outcome::Duplicate:
            return;
    }
}

int enter_change(figfile::Change& change, figfile::Access access) {
    const std::string& path = change.path();
    // The notice must be set before open, which is where the wait for the lock takes place.
    change.when_waiting(waiting_notice(path));
    switch (change.open(access)) {
        case figfile::Entry::Open:
            // Only a change must be able to write the file in place and
            // keep a side file beside it.
            if (access == figfile::Access::ReadWrite) {
                // An empty string means no objection. Both checks need the open file, so they
                // follow Entry::Open; on a refusal the change object is left to the caller, who
                // must not write through it.
                if (const std::string why = figfile::in_place_refusal(change.file()); !why.empty()) {
                    report(path, "not changed: it " + why);
                    return EXIT_TROUBLE;
                }
                if (const std::string why = figfile::side_file_refusal(change.file(), path);
                    !why.empty()) {
                    report(path, why + ", so a change cannot be made safe: nothing was changed");
                    return EXIT_TROUBLE;
                }
            }
            // Whole-file walks read in large blocks rather than the default 4 KB.
            std::setvbuf(change.file(), nullptr, _IOFBF, 1 << 16);
            return EXIT_OK;
        case figfile::Entry::Busy:
            report(path,
                   "another program is changing the file; nothing was changed (try again "
                   "when it is done)");
            return EXIT_PROBLEMS;
        case figfile::Entry::Gone:
            report(path, "removed by another program; nothing was changed");
            return EXIT_TROUBLE;
        case figfile::Entry::Unsettled:
            report_unsettled(path);
            return EXIT_TROUBLE;
        case figfile::Entry::Failed:
            report(path, change.error());
            return EXIT_TROUBLE;
    }
    // Reached only by a value outside the cases above, which then counts as a failure.
    return EXIT_TROUBLE;
}

int read_live_figures(FILE* file, const std::string& path, std::vector<Figure>& out) {
    // The visitor's Figure is overwritten by the next record, so each one is copied. Figures are
    // added after what out already holds; it is not cleared first.
    return visit_live_figures(file, path, [&out](const Figure& figure) { out.push_back(figure); });
}

int visit_live_figures(FILE* file, const std::string& path,
                       const std::function<void(const Figure&)>& visit) {
    figfile::Chain chain(file);
    if (!chain.start()) {
        report(path, "cannot read the file");
        return EXIT_TROUBLE;
    }
    // Declared outside the loop so that the room of its elements carries over from record to
    // record. A visitor that keeps a figure must copy it.
    Figure figure;
    for (;;) {
        const figfile::Chain::Step step = chain.next();
        if (step == figfile::Chain::Step::End) return EXIT_OK;
        if (step != figfile::Chain::Step::Record) {
            report_search_stop(path, figfile::stop_of(chain, step));
            return EXIT_TROUBLE;
        }
        // Tested before the details are read, so a deleted record costs no read of its slots here
        // and a damaged one is not reported by read_current.
        if (chain.header().deleted != 0) continue;
        if (!read_current(chain, path, figure)) return EXIT_TROUBLE;
        visit(figure);
    }
}

bool close_written(figfile::File file, const std::string& path) {
    // Ownership is taken out of the File so that the result of fclose can be checked.
    FILE* stream = file.release();
    // The flush must come first: fsync covers only what has already left the stream's buffer for
    // the system.
    bool ok = std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
    const int saved = errno;
    // fclose stands left of the && so that the stream is closed even after a failed flush or sync,
    // while ok keeps that earlier failure.
    ok = std::fclose(stream) == 0 && ok;
    if (!ok) report(path, std::string("write error: ") + std::strerror(saved ? saved : errno));
    return ok;
}

}  // namespace figtool

// The editor's operations on its figures file, over the editor state: the
// records are read and written by figfile, the messages shown here. Closing
// the file, and the empty figure of a start or a new file.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "change.h"
#include "editor.h"
#include "figfile.h"
#include "open_file.h"
#include "stored_record.h"

namespace {

using figfile::Outcome;

// Room for the file name in a message: a long path is shown by its end.
constexpr size_t NAME_IN_MESSAGE = 64;

std::string file_name() { return file_name_end(NAME_IN_MESSAGE); }

// A load formats its message (up to 103 characters) into a buffer of its
// own, leaving message_buffer as it was.
void report_load_version() {
    std::array<char, 128> text{};
    std::snprintf(text.data(), text.size(),
                  "Figures File version error:  version should be %ld but is %ld: file %s",
                  static_cast<long>(FIG_VERSION), static_cast<long>(file_header.version),
                  file_name().c_str());
    c_error(text.data());
}

// The text of a save that cannot be made, with the reason after the file name.
std::string not_saved_text(const char* reason) {
    std::array<char, MESSAGE_BUFFER_SIZE> text{};
    std::snprintf(text.data(), text.size(), "File %s %s: figure not saved.", file_name().c_str(),
                  reason);
    return text.data();
}

// Reports a save that cannot be made, with the reason after the file name.
void report_not_saved(const char* reason) { c_error(not_saved_text(reason).c_str()); }

std::string io_error_text() {
    std::array<char, MESSAGE_BUFFER_SIZE> text{};
    std::snprintf(text.data(), text.size(), "I/O error on file %s", file_name().c_str());
    return text.data();
}

std::string bad_count_text(int16_t count, int64_t offset) {
    std::array<char, MESSAGE_BUFFER_SIZE> text{};
    std::snprintf(text.data(), text.size(),
                  "Figures File error:  bad record count %d at offset %ld: file %s", count,
                  static_cast<long>(offset), file_name().c_str());
    return text.data();
}

std::string version_text() {
    std::array<char, MESSAGE_BUFFER_SIZE> text{};
    std::snprintf(text.data(), text.size(),
                  "Figures File version error:  version should be %ld but is %ld: file %s",
                  static_cast<long>(FIG_VERSION), static_cast<long>(file_header.version),
                  file_name().c_str());
    return text.data();
}

// The messages of a save, shown once the file's lock is given up: nobody
// waits for the lock while the editor waits for a key.
using Deferred = std::vector<std::string>;

// A stored figure with more slots than detail_array holds was not written by
// this editor; loading a part of it and saving that back would lose the rest.
bool fits_detail_array() {
    if (file_header.count <= MAX_DETAILS) return true;
    std::snprintf(message_buffer, sizeof message_buffer,
                  "Figure %s has %d details, more than %d: not loaded.", file_header.name,
                  file_header.count, MAX_DETAILS);
    c_error(message_buffer);
    return false;
}

// Reads the figure at offset whose header is in file_header. Only a whole
// figure replaces the one in memory: when its details end early, the
// figure being edited stays as it was and the reason is shown.
bool read_figure(int64_t offset) {
    std::array<FIG_DETAIL, MAX_DETAILS> slots;
    const int got = figfile::read_details(figures_file, offset, file_header, slots);
    if (got != file_header.count) {
        std::snprintf(message_buffer, sizeof message_buffer,
                      "Figure %s is cut short: %d of its %d details could be read. Not loaded.",
                      file_header.name, std::max(got, 0), file_header.count);
        c_error(message_buffer);
        return false;
    }
    std::memcpy(&current_figure, &file_header, sizeof current_figure);
    // Types past the stored slots are emptied; their coordinates stay.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (i < static_cast<size_t>(got))
            detail_array[i] = slots[i];
        else
            detail_array[i].type = DETAIL_EMPTY;
    }
    detail_count = figfile::elements_in_use(std::span<const FIG_DETAIL>(slots.data(), got));
    return true;
}

// The elements of the figure, as they are written; the slots after them
// are written empty.
std::span<const FIG_DETAIL> figure_elements() {
    return {detail_array, static_cast<size_t>(std::clamp<int>(detail_count, 0, MAX_DETAILS))};
}

// Finds room for the current figure of *capacity elements, passing over the
// records at passed_over (its own); tells what stops the search.
int32_t find_space(int16_t* capacity, std::span<const int64_t> passed_over, Deferred& said) {
    if (figures_file == nullptr) return -1;
    const figfile::Search room =
        figfile::find_room(figures_file, current_figure.name, *capacity, passed_over);
    file_header = room.header;
    switch (room.outcome) {
        case Outcome::Found:
            *capacity = room.capacity;
            return static_cast<int32_t>(room.offset);
        case Outcome::Duplicate:
            said.push_back("Duplicate figure name.  Please remove or save as another figure.");
            return -1;
        case Outcome::Version:
            said.push_back(version_text());
            return -1;
        case Outcome::BadCount:
            said.push_back(bad_count_text(file_header.count, room.offset));
            return -1;
        case Outcome::NotFound:
        case Outcome::ReadError:
        case Outcome::SeekError:
            break;
    }
    return -1;
}

// The live records of the figure's name other than its own at own_offset:
// its copies under the very name (left by a save that was cut short before
// this file had its journal, or by another program), and the figures whose
// names differ from it only in the case of their letters. The load opens
// the first of them all; the copies are the figure's, the others not.
struct NameRecords {
    std::vector<int64_t> copies, case_variants;
    bool whole = true;  // false: the walk stopped early, at a damaged record
};

NameRecords name_records(int64_t own_offset) {
    figfile::NameCopies named = figfile::find_name_copies(figures_file, current_figure.name);
    std::erase(named.exact, own_offset);
    std::erase(named.case_variants, own_offset);
    return {std::move(named.exact), std::move(named.case_variants),
            named.end.outcome == Outcome::NotFound};
}

// Knows the record at offset, and the other records of its name given (or,
// without them, finds them: a walk of the whole file).
void remember_record_at(StoredRecord& stored, int32_t offset, const NameRecords* copies = nullptr) {
    stored = StoredRecord{};
    uint64_t stamp = 0, content = 0;
    if (offset < 0 || !figfile::record_stamps(figures_file, offset, stamp, content)) return;
    stored.offset = offset;
    stored.stamp = stamp;
    stored.content = content;
    const std::optional<figfile::FileState> state = figfile::file_state(figures_file);
    if (!state) return;
    // The file's identity counts with the stamp (the recovery note takes
    // both), whether or not its copies are found.
    stored.state = *state;
    if (copies != nullptr) {
        stored.copies = copies->copies;
        stored.case_variants = copies->case_variants;
    } else {
        NameRecords found = name_records(offset);
        if (!found.whole) return;
        stored.copies = std::move(found.copies);
        stored.case_variants = std::move(found.case_variants);
    }
    stored.copies_known = true;
}

// In a file opened in place of the one the figure's record was known in
// (before), the first live record of its very name that holds what the
// record held: figure_offset and stored then follow it there.
bool found_again(const StoredRecord& before, StoredRecord& stored) {
    if (figure_offset < 0 || before.offset != figure_offset) return false;
    const figfile::Copies found =
        figfile::find_copies(figures_file, current_figure.name, figfile::Case::Exact);
    for (const int64_t at : found.offsets) {
        uint64_t content = 0;
        if (!figfile::content_stamp(figures_file, at, content) || content != before.content)
            continue;
        figure_offset = static_cast<int32_t>(at);
        remember_record_at(stored, figure_offset);
        return true;
    }
    return false;
}

void changed_since_loaded(Deferred& said) {
    std::array<char, MESSAGE_BUFFER_SIZE> text{};
    std::snprintf(text.data(), text.size(),
                  "Figure %s was changed by another program since it was loaded: not saved.",
                  current_figure.name);
    said.push_back(text.data());
}

enum class Stored { Ours, Reported };

// The record was known in the open file (device and inode), or in a file
// whose identity could not be had (a stream in memory).
bool in_file_known(const StoredRecord& stored) {
    const std::optional<figfile::FileState> now = figfile::file_state(figures_file);
    return !now || (stored.state.device == now->device && stored.state.inode == now->inode);
}

// Reads the record at figure_offset afresh from the file: it must still be
// this figure's, live, of this version and as it was loaded, or another
// program has changed the file since and nothing is written there. After
// such a change the figure counts as not stored, so that saving again
// places it anew in the file as it now is (refused while the other
// program's figure of the name is live: "save as" keeps both).
Stored check_stored_record(const StoredRecord& stored, Deferred& said) {
    const bool known = stored.offset == figure_offset;
    // Known in a file that the name no longer names (replaced by another
    // program, the figure not found in the new one): the offset is of
    // another file.
    if (known && !in_file_known(stored)) {
        figure_offset = -1;
        changed_since_loaded(said);
        return Stored::Reported;
    }
    const figfile::Read got = figfile::reread_header(figures_file, figure_offset, file_header);
    if (got == figfile::Read::Error) {
        said.push_back(io_error_text());
        return Stored::Reported;
    }
    if (got == figfile::Read::End || file_header.version != FIG_VERSION ||
        file_header.deleted != 0) {
        figure_offset = -1;
        said.push_back(not_saved_text("was changed by another program"));
        return Stored::Reported;
    }
    // A record stored under another name (another program renamed it) is
    // told once: the next save places the figure anew under its own name.
    if (std::strcmp(file_header.name, current_figure.name) != 0) {
        std::array<char, MESSAGE_BUFFER_SIZE> text{};
        std::snprintf(text.data(), text.size(), "Sanity check: mismatched names %s & %s",
                      current_figure.name, file_header.name);
        said.push_back(text.data());
        figure_offset = -1;
        return Stored::Reported;
    }
    uint64_t stamp = 0;
    if (known &&
        (!figfile::record_stamp(figures_file, figure_offset, stamp) || stamp != stored.stamp)) {
        figure_offset = -1;
        changed_since_loaded(said);
        return Stored::Reported;
    }
    return Stored::Ours;
}

figfile::Patch record_patch(int64_t offset, int16_t capacity) {
    current_figure.count = capacity;
    return {offset, figfile::record_bytes(current_figure, figure_elements(), capacity)};
}

// The live records of the figure's name other than its own, known from the
// load while the file is unchanged since. The editor loads the first of
// them; saving the figure leaves it the one live copy of its very name.
NameRecords other_records(const StoredRecord& stored, int64_t own_offset) {
    const std::optional<figfile::FileState> now = figfile::file_state(figures_file);
    if (stored.copies_known && stored.offset == own_offset && now && *now == stored.state)
        return {stored.copies, stored.case_variants};
    // A walk that stops early gives what it met: the save's own search for
    // room stops at the same place and says why.
    return name_records(own_offset);
}

// The save as one change of the file: in place while the figure fits its
// record, else a new copy and the old one superseded; copies of the figure
// left live beside its record are superseded with it. Figures whose names
// differ from it only in case stay live, and the search for room passes
// over them as it does over the copies: they were there beside it already.
// Whatever fails, or wherever the process ends, the file (after its
// journal is undone) holds the old copy or the new one. figure_offset
// follows the live copy.
bool write_figure(const NameRecords& others, int64_t old_offset, int16_t stored_count,
                  Deferred& said) {
    const std::vector<int64_t>& copies = others.copies;
    std::vector<figfile::Patch> change;
    int32_t place = static_cast<int32_t>(old_offset);
    if (old_offset >= 0 && detail_count <= stored_count) {
        change.push_back(record_patch(old_offset, stored_count));
    } else {
        std::vector<int64_t> passed_over = copies;
        passed_over.insert(passed_over.end(), others.case_variants.begin(),
                           others.case_variants.end());
        passed_over.push_back(old_offset);
        int16_t capacity = detail_count;
        place = find_space(&capacity, passed_over, said);
        if (place < 0) return false;
        change.push_back(record_patch(place, capacity));
        if (old_offset >= 0) change.push_back(figfile::superseding(old_offset));
    }
    for (const int64_t copy : copies) change.push_back(figfile::superseding(copy));
    if (!figfile::write_change(figures_file, figures_file_name, change)) return false;
    figure_offset = place;
    return true;
}

}  // namespace

void report_bad_count(int16_t count, int64_t offset) {
    c_error(bad_count_text(count, offset).c_str());
}

void report_io_error() { c_error(io_error_text().c_str()); }

int16_t figure_allotment(int16_t n) { return figfile::allotment(n); }

namespace {

// While another program holds the file's lock: the status line says so
// (written once), and the screen shows it at once.
void show_lock_wait(bool& shown) {
    if (!shown) {
        shown = true;
        c_clear_window(STATUS_WINDOW, TEXT);
        c_set_tposition(STATUS_WINDOW, 1, 1);
        std::snprintf(message_buffer, sizeof message_buffer,
                      "waiting for another program to finish changing %s",
                      file_name().c_str());
        c_write(STATUS_WINDOW, message_buffer);
    }
    c_show_screen();
}

// A save into the file that was cut short is undone before the file is read,
// so that the editor never shows half a save. When it cannot be undone here
// (the file may not be written), the file is not opened.
bool settle_figures_file() {
    bool waited = false;
    const figfile::Pending pending = figfile::settle_interrupted_change(
        figures_file_name, figfile::LOCK_WAIT, [&waited] { show_lock_wait(waited); });
    if (waited) show_status();
    if (pending == figfile::Pending::None || pending == figfile::Pending::Undone) return true;
    if (pending == figfile::Pending::Refused)
        std::snprintf(message_buffer, sizeof message_buffer, "File %s not opened: %s.",
                      file_name().c_str(), figfile::side_file_problem(figures_file_name).c_str());
    else if (pending == figfile::Pending::Busy)
        std::snprintf(message_buffer, sizeof message_buffer,
                      "File %s is being changed by another program: not opened.",
                      file_name().c_str());
    else
        std::snprintf(message_buffer, sizeof message_buffer,
                      "File %s holds a save cut short that cannot be undone here: not opened.",
                      file_name().c_str());
    c_error(message_buffer);
    figures_file_name[0] = 0;
    return false;
}

// A figure whose name differs from the one loaded only in the case of its
// letters stays in the file beside it, but a name typed here opens the
// first of them: the load says so.
void report_case_variant(const StoredRecord& stored) {
    FIG_HEADER other{};
    if (stored.case_variants.empty() ||
        figfile::reread_header(figures_file, stored.case_variants.front(), other) !=
            figfile::Read::Ok)
        return;
    std::array<char, 160> text{};
    std::snprintf(text.data(), text.size(),
                  "Figure %s: the file also holds %s, which cannot be opened by name here "
                  "(figtool rename can rename one of them).",
                  current_figure.name, other.name);
    c_error(text.data());
}

}  // namespace

// The path names another file than the one open: another program replaced
// it (figtool compact, or a new file renamed over it). That file is opened in
// its place, as the file prompt opens it, and the figure's record is found
// there again by its content. When it is not, what is known of the record
// stays as it was, with the identity of the old file, and the next save
// says that the figure was changed by another program.
void follow_replaced_file(StoredRecord& stored) {
    if (figures_file == nullptr) return;
    const std::optional<figfile::Identity> open = figfile::identity_of(figures_file);
    const std::optional<figfile::Identity> named = figfile::identity_at(figures_file_name);
    if (!open || !named || *open == *named) return;
    const StoredRecord before = stored;
    if (open_figures_file(0, stored) != 0) return;
    if (!found_again(before, stored)) stored = before;
}

// An existing file that may not be written is opened for reading, so that
// it can still be listed and its figures edited and shown. A file is only
// created where none exists: an existing one that cannot be opened is
// never emptied. What is not a regular file (a folder, a device, a named
// pipe) is refused at once, without waiting on it.
int16_t open_figures_file(int16_t create, StoredRecord& stored) {
    close_figures_file(stored);
    if (!settle_figures_file()) return 2;
    using figfile::Access;
    figfile::Opened opened = figfile::open_regular(figures_file_name, Access::ReadWrite);
    if (!opened.file && (opened.error == EACCES || opened.error == EROFS || opened.error == EPERM))
        opened = figfile::open_regular(figures_file_name, Access::Read);
    if (!opened.file && opened.kind == nullptr && create == 1) {
        opened = figfile::open_regular(figures_file_name, Access::Create);
        if (!opened.file && opened.kind == nullptr) {
            std::snprintf(message_buffer, sizeof message_buffer, "Creation error on \"%s\"",
                          file_name().c_str());
            c_error(message_buffer);
        }
    }
    if (opened.kind != nullptr) {
        std::snprintf(message_buffer, sizeof message_buffer, "File %s %s.", file_name().c_str(),
                      opened.reason().c_str());
        c_error(message_buffer);
    }
    figures_file = opened.file.release();
    if (figures_file == nullptr) {
        // No stream is open, so no file is either: the commands ask again.
        figures_file_name[0] = 0;
        return 2;
    }
    show_status();
    return 0;
}

int32_t load_figure(const char* name, StoredRecord& stored) {
    follow_replaced_file(stored);
    if (figures_file == nullptr) return -1;
    const figfile::Search found = figfile::find_figure(figures_file, name, figfile::Case::Ignored);
    file_header = found.header;
    switch (found.outcome) {
        case Outcome::Found:
            if (!fits_detail_array()) return -1;
            if (!read_figure(found.offset)) return -1;
            remember_record_at(stored, static_cast<int32_t>(found.offset));
            report_case_variant(stored);
            return static_cast<int32_t>(found.offset);
        case Outcome::NotFound:
            return -2;
        case Outcome::ReadError:
        case Outcome::SeekError:
            report_io_error();
            return -1;
        case Outcome::Version:
            report_load_version();
            return -1;
        case Outcome::BadCount:
            report_bad_count(file_header.count, found.offset);
            return -1;
        case Outcome::Duplicate:
            break;
    }
    return -1;
}

int32_t find_figure_space(int16_t* capacity) {
    Deferred said;
    const int32_t place = find_space(capacity, {}, said);
    for (const std::string& text : said) c_error(text.c_str());
    return place;
}

void remember_stored_record(StoredRecord& stored) { remember_record_at(stored, figure_offset); }

namespace {

// Takes the stream of the file that now has the name (another program
// replaced it, as compact does). The figure's record is found there again
// by its content; else the figure was changed by another program.
void adopt_reopened(StoredRecord& stored, figfile::File fresh, Deferred& said) {
    std::fclose(figures_file);
    figures_file = fresh.release();
    if (figure_offset < 0 || found_again(StoredRecord(stored), stored)) return;
    figure_offset = -1;
    changed_since_loaded(said);
}

// The save inside the file's gate: false when it was not made (said tells
// why).
bool save_locked(StoredRecord& stored, figfile::Change& gate, Deferred& said) {
    switch (gate.enter(figures_file)) {
        case figfile::Entry::Open:
            break;
        case figfile::Entry::Busy:
            said.push_back(not_saved_text("is being changed by another program"));
            return false;
        case figfile::Entry::Gone:
            said.push_back(not_saved_text("was deleted by another program"));
            return false;
        case figfile::Entry::Unsettled:
            said.push_back(io_error_text());
            return false;
        case figfile::Entry::Failed:
            said.push_back(gate.error().empty() ? io_error_text()
                                                : not_saved_text(gate.error().c_str()));
            return false;
    }
    if (gate.reopened()) {
        adopt_reopened(stored, gate.take_reopened(), said);
        if (!said.empty()) return false;
    }
    if (const std::string why = figfile::in_place_refusal(figures_file); !why.empty()) {
        said.push_back(not_saved_text(why.c_str()));
        return false;
    }
    if (const std::string why = figfile::side_file_refusal(figures_file, figures_file_name);
        !why.empty()) {
        // Longer than a message buffer: the folder's name is not cut.
        said.push_back("File " + file_name() + ": " + why +
                       ", so a save cannot be made safe: figure not saved; save as into another "
                       "folder.");
        return false;
    }
    bool saved = false;
    NameRecords others;
    if (figure_offset >= 0) {
        if (check_stored_record(stored, said) == Stored::Reported) return false;
        others = other_records(stored, figure_offset);
        saved = write_figure(others, figure_offset, file_header.count, said);
    } else {
        saved = write_figure(others, -1, 0, said);
    }
    if (!saved) {
        said.push_back(io_error_text());
        return false;
    }
    // Every copy of the name but the saved one is superseded now; the case
    // variants are where they were.
    const NameRecords left{{}, others.case_variants};
    remember_record_at(stored, figure_offset, &left);
    return true;
}

}  // namespace

bool store_figure(StoredRecord& stored) {
    if (figures_file == nullptr) {
        report_io_error();
        return false;
    }
    if (figfile::read_only(figures_file)) {
        report_not_saved("is read-only");
        return false;
    }
    Deferred said;
    bool saved = false;
    {
        // One save at a time in the file, and none over another program's
        // change cut short: that one is undone first.
        figfile::Change gate(figures_file_name);
        bool waited = false;
        gate.when_waiting([&waited] { show_lock_wait(waited); });
        saved = save_locked(stored, gate, said);
        if (waited) show_status();
    }
    for (const std::string& text : said) c_error(text.c_str());
    return saved;
}

void close_figures_file(StoredRecord& stored) {
    stored = StoredRecord{};  // nothing is known of a record in no open file
    if (figures_file == nullptr) return;
    std::fflush(figures_file);
    std::fclose(figures_file);
    figures_file = nullptr;
}

void reset_figure(StoredRecord& stored) {
    screen_columns = text_columns;
    screen_rows = text_rows;
    close_figures_file(stored);
    std::memset(figures_file_name, 0, sizeof figures_file_name);
    for (FIG_DETAIL& detail : detail_array) detail.type = DETAIL_EMPTY;
    detail_count = 0;
    current_figure.version = FIG_VERSION;
    current_figure.deleted = 0;
    std::memset(current_figure.name, 0, sizeof current_figure.name);
    current_figure.scale = 0.1f;
    current_figure.origin_x = 0.0f;
    current_figure.origin_y = 0.0f;
}

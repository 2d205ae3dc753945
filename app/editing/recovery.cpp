// The recovery file of this editor, tied to the editor's state: after every
// change the figure being edited is written into the user's state folder
// (recovery_folder.h), as the records of recovery_note.h, so that the next
// start brings it back when the editor ended without saving (a crash, a
// kill, a power cut). A restart gives the figure back its place in its
// figures file only while the note's offset, the file's identity and the
// record's hash all still hold; otherwise a save places it anew, never over
// what the file holds now. A note of an older editor comes back without its
// place.
//
// The file is written off the editor's thread (recovery_writer.h): a change
// never waits for the disk.
#include "recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "device.h"
#include "editor.h"
#include "figfile.h"
#include "open_file.h"
#include "recovery_folder.h"
#include "recovery_note.h"
#include "recovery_writer.h"
#include "replace_file.h"
#include "session.h"

namespace fs = std::filesystem;

static_assert(NOTE_FILE_NAME_SIZE == FILE_NAME_SIZE);

namespace {

// The recovery state lives in the editing session.
RecoveryState& recovery = editing_session.recovery;

fs::path path_of(const std::string& id, const char* ending) {
    return recovery_path(recovery.folder, id, ending);
}

// ---- the note of the work -----------------------------------------------------------

// The hash of the record at offset as the file itself holds it.
std::optional<uint64_t> record_hash(FILE* file, int32_t offset) {
    uint64_t stamp = 0;
    if (file == nullptr || offset < 0 || !figfile::record_stamp(file, offset, stamp))
        return std::nullopt;
    return stamp;
}

// Device and inode of the open figures file. (In the web page a stored
// file's inode is its own lasting id, the same in every tab and load.)
std::optional<std::pair<uint64_t, uint64_t>> identity(FILE* file) {
    struct stat st {};
    if (file == nullptr || ::fstat(::fileno(file), &st) != 0) return std::nullopt;
    return std::pair<uint64_t, uint64_t>{st.st_dev, st.st_ino};
}

// What the note of the current figure holds: its place counts only with
// the record it was taken from. That is the record the figure was loaded,
// saved or recovered from, as the session's stored record knows it: its
// stamp is the hash of the record's every byte (record_hash), and its file
// state names the file it was taken in.
RecoveryNote current_note() {
    const auto file = identity(figures_file);
    const StoredRecord& stored = editing_session.stored_record;
    const bool placed = file && figure_offset >= 0 && stored.offset == figure_offset &&
                        stored.state.device == file->first && stored.state.inode == file->second;
    RecoveryNote note{placed ? figure_offset : -1, file, placed ? stored.stamp : 0,
                      figures_file_name};
    if (file && !note.file_name.empty()) {
        std::error_code error;
        const fs::path absolute = fs::absolute(note.file_name, error);
        if (!error && absolute.native().size() < FILE_NAME_SIZE) note.file_name = absolute.native();
    }
    return note;
}

std::vector<unsigned char> current_recovery_bytes() {
    const auto count = static_cast<size_t>(std::clamp<int>(detail_count, 0, MAX_DETAILS));
    return recovery_bytes(current_figure, {detail_array, count}, current_note());
}

// ---- taking the work back --------------------------------------------------------------

// Why a recovered figure does not get its place in its file back.
enum class Unplaced { No, OlderNote, Replaced, Changed };

// The recorded offset holds only while the figures file is still the one
// the work came from and its record there is still the one it started
// from; otherwise the next save places the figure anew.
Unplaced check_place(const Recovered& r) {
    if (!r.base) return Unplaced::OlderNote;
    const auto file = identity(figures_file);
    if (!file || file->first != r.base->device || file->second != r.base->inode)
        return Unplaced::Replaced;
    if (r.offset < 0) return Unplaced::No;
    // Every byte of the record counts: its name, its live mark, its slots.
    const std::optional<uint64_t> hash = record_hash(figures_file, r.offset);
    return hash && *hash == r.base->hash ? Unplaced::No : Unplaced::Changed;
}

// The name the figures file is shown by: relative to the working folder
// when it lies in it, as it was typed there.
std::string shown_name(const std::string& file) {
    std::error_code error;
    const fs::path relative = fs::path(file).lexically_relative(fs::current_path(error));
    if (error || !fs::path(file).is_absolute() || relative.empty() || *relative.begin() == "..")
        return file;
    return relative.string();
}

void load_recovered(const Recovered& r) {
    std::memcpy(&current_figure, &r.header, sizeof current_figure);
    for (FIG_DETAIL& d : detail_array) d = FIG_DETAIL{DETAIL_EMPTY, 0.0f, 0.0f};
    std::copy(r.details.begin(), r.details.begin() + r.header.count, detail_array);
    detail_count = r.header.count;
    std::snprintf(figures_file_name, FILE_NAME_SIZE, "%s", shown_name(r.file).c_str());
    const bool had_file = !r.file.empty();
    // Never created: a file gone since is not made again, empty.
    if (had_file) open_figures_file(0);  // empties the name when it fails
    const Unplaced unplaced = figures_file != nullptr ? check_place(r) : Unplaced::No;
    figure_offset = unplaced == Unplaced::No && figures_file != nullptr ? r.offset : -1;
    // A later save checks it again, and the note places the figure by it.
    if (figure_offset >= 0) remember_stored_record(editing_session.stored_record);
    redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
    const char* name = current_figure.name[0] != 0 ? current_figure.name : "(no name)";
    std::string told;
    // A long path is told by its end, as the status line shows it, so that
    // the message fits the error window's two rows.
    constexpr size_t room = 64;
    const std::string shown = shown_name(r.file);
    const std::string file =
        shown.size() <= room ? shown : "..." + shown.substr(shown.size() - room);
    std::array<char, ERROR_TEXT_SIZE> text{};
    constexpr std::array<const char*, 4> why{"", "an older editor's note", "the file was replaced",
                                             "its copy there changed"};
    if (!had_file)
        std::snprintf(text.data(), text.size(),
                      "Recovered unsaved figure %s (no figures file). It is not saved yet.", name);
    else if (figures_file_name[0] == 0)
        std::snprintf(text.data(), text.size(),
                      "Recovered unsaved figure %s; its file %s cannot be opened. Not saved yet.",
                      name, file.c_str());
    else if (unplaced != Unplaced::No)
        std::snprintf(text.data(), text.size(),
                      "Recovered unsaved figure %s of %s (%s; not saved over). Not saved yet.",
                      name, file.c_str(), why[static_cast<size_t>(unplaced)]);
    else
        std::snprintf(text.data(), text.size(),
                      "Recovered unsaved figure %s of %s. It is not saved yet.", name,
                      file.c_str());
    told = text.data();
    if (!recovery.held_argument.empty()) told += " " + recovery.held_argument + " was not opened.";
    std::snprintf(recovery.recovered.data(), recovery.recovered.size(), "%s", told.c_str());
}

// Loads the file of an editor that is gone; a damaged one is put aside.
bool recover(const std::string& id) {
    const fs::path path = path_of(id, ".fig");
    Recovered r;
    if (read_recovery_file(path, r)) {
        load_recovered(r);
        return true;
    }
    const fs::path aside = path_of(id, ".fig.damaged");
    std::error_code error;
    fs::rename(path, aside, error);
    c_error_format("Recovery file %s is damaged; it was put aside as %s.", path.filename().c_str(),
                   aside.c_str());
    c_restore_gstate();
    return false;
}

void report_write_failure(const char* what) {
    if (recovery.write_failed) return;
    recovery.write_failed = true;
    c_error_format("Recovery file %s not written: %s.", path_of(recovery.id, ".fig").c_str(), what);
    c_restore_gstate();
}

}  // namespace

bool recovery_waiting(const fs::path& folder) {
    if (folder.empty()) return false;
    for (const std::string& id : recovery_ids(folder)) {
        const int fd = take_recovery_lock(folder, id);
        if (fd < 0) continue;  // a running editor's
        Recovered r;
        const bool sound = read_recovery_file(recovery_path(folder, id, ".fig"), r);
        ::close(fd);
        if (sound) return true;
    }
    return false;
}

void hold_file_argument(const char* argument) { recovery.held_argument = argument; }

bool open_recovery(const fs::path& folder) {
    std::string held = std::move(recovery.held_argument);
    close_recovery();
    recovery.held_argument = std::move(held);
    if (folder.empty()) return false;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        c_error_format("No recovery file can be kept in %s: %s.", folder.c_str(),
                       error.message().c_str());
        c_restore_gstate();
        return false;
    }
    recovery.folder = folder;
    // What the writes of editors that were killed left half done.
    figfile::remove_leftovers(folder);
    bool recovered = false;
    for (const std::string& id : recovery_ids(folder)) {
        const int fd = take_recovery_lock(recovery.folder, id);
        if (fd < 0) continue;  // a running editor's
        recovery.id = id;
        recovery.lock_fd = fd;
        recovered = recover(id);
        break;
    }
    recovery.held_argument.clear();
    if (recovery.lock_fd < 0) recovery.lock_fd = take_own_recovery_id(recovery.folder, recovery.id);
    if (recovery.lock_fd < 0) {
        c_error_format("No recovery file can be kept in %s.", folder.c_str());
        c_restore_gstate();
        recovery = RecoveryState{};
        return false;
    }
    remove_stale_locks(recovery.folder, recovery.id);
    return recovered;
}

void write_recovery_in_background(bool background) {
    recovery.mode = background ? BackgroundFile::Mode::Background : BackgroundFile::Mode::Waited;
    recovery.writer.reset();
}

namespace {

// The writer of this editor's file, started with the first write.
BackgroundFile* writer() {
    if (recovery.lock_fd < 0) return nullptr;
    // Each write ends the editor's wait, so that a failure is told at once.
    if (!recovery.writer)
        recovery.writer = std::make_unique<BackgroundFile>(path_of(recovery.id, ".fig"),
                                                           recovery.mode, [] { dev::wake(); });
    return recovery.writer.get();
}

// A failed write is told once, at the next look (a wait or a change), until
// a write succeeds. Only writes that ended before the one now handed over
// are looked at: that one's result is for the next look.
void note_earlier_writes(BackgroundFile& file) {
    const std::string failure = file.failure();
    if (failure.empty())
        recovery.write_failed = false;
    else
        report_write_failure(failure.c_str());
}

}  // namespace

// The bytes are made here, from the editor's state; the file is replaced
// whole (the previous figure or the new one is on the disk, never a part)
// off the editor's thread.
void write_recovery() {
    BackgroundFile* file = writer();
    if (file == nullptr) return;
    std::vector<unsigned char> bytes = current_recovery_bytes();
    if (bytes.empty()) {
        report_write_failure("cannot make its records");
        return;
    }
    note_earlier_writes(*file);
    file->write(std::move(bytes));
}

void remove_recovery() {
    BackgroundFile* file = writer();
    if (file == nullptr) return;
    note_earlier_writes(*file);
    file->remove();
}

void note_recovery_writes() {
    if (recovery.writer) note_earlier_writes(*recovery.writer);
}

void finish_recovery_writes() {
    if (recovery.writer) recovery.writer->finish();
}

void close_recovery() {
    const BackgroundFile::Mode mode = recovery.mode;
    recovery.writer.reset();  // what was handed over is written first
    if (recovery.lock_fd >= 0) {
        ::unlink(path_of(recovery.id, ".fig").c_str());
        ::unlink(path_of(recovery.id, ".lock").c_str());
        ::close(recovery.lock_fd);
    }
    recovery = RecoveryState{};
    recovery.mode = mode;
}

void report_recovered() {
    if (recovery.recovered[0] == 0) return;
    show_notice(recovery.recovered.data());
    recovery.recovered[0] = 0;
}

void abandon_recovery() {
    const BackgroundFile::Mode mode = recovery.mode;
    recovery.writer.reset();
    if (recovery.lock_fd >= 0) ::close(recovery.lock_fd);
    recovery = RecoveryState{};
    recovery.mode = mode;
}

fs::path recovery_file_path() {
    if (recovery.lock_fd < 0) return {};
    return path_of(recovery.id, ".fig");
}

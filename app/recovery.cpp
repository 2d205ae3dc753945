// The recovery file: after every change the figure being edited is written
// into the user's state folder, so that the next start brings it back when
// the editor ended without saving (a crash, a kill, a power cut).
//
// Each running editor has its own file, recovery-<id>.fig, and holds an
// advisory lock on recovery-<id>.lock while it runs; the lock goes with the
// process however it ends. A start takes over a file whose lock it can get:
// its editor is gone.
//
// The file is a figures file of two records: the figure itself (header
// with name, scale and origin, then its detail_count records), and a
// superseded record named "FIGED RECOVERY", which every reader of figures
// files skips, whose slots hold the editor's own note: the figure's offset
// in its figures file, that file's identity (device and inode) and a hash
// of the figure's record there as the work started from it, and the file's
// absolute name. A restart gives the figure back its place in the file only
// while all of these still hold; otherwise a save places it anew, never over
// what the file holds now. A note of an older editor, with the offset and
// the name only, is read, and its figure comes back without its place.
//
// The file is written off the editor's thread (recovery_writer.h): a change
// never waits for the disk.
#include "recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "editor.h"
#include "figfile.h"
#include "open_file.h"
#include "recovery_writer.h"
#include "replace_file.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

constexpr char NOTE_NAME[] = "FIGED RECOVERY";
// The note's first slot holds the figure's offset as two 16-bit halves in x
// and y (exact as floats); with a figures file, six slots of 32 bits each (in
// two 16-bit halves) follow: its device, its inode and the record's hash,
// each of 64 bits, high half first; then each slot one character of the
// file's name.
constexpr int16_t NOTE_OFFSET = 0;
constexpr int16_t NOTE_CHARACTER = 1;
constexpr int16_t NOTE_NUMBER = 2;
constexpr int NOTE_NUMBERS = 6;

// The recovery state lives in the editing session.
RecoveryState& recovery = editing_session.recovery;

fs::path path_in(const fs::path& folder, const std::string& id, const char* ending) {
    return folder / (id + ending);
}

fs::path path_of(const std::string& id, const char* ending) {
    return path_in(recovery.folder, id, ending);
}

// ---- the lock ------------------------------------------------------------------------

// The lock of an id, when no running editor holds it; -1 otherwise. A lock
// file removed (as stale) between the open and the lock no longer guards
// its id: the lock then counts only while its file is still the one opened.
int take_lock(const fs::path& folder, const std::string& id) {
    const fs::path path = path_in(folder, id, ".lock");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat opened {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev)
        return fd;
    ::close(fd);
    return -1;
}

// ---- the file's records --------------------------------------------------------------

FIG_DETAIL note_slot(int16_t type, double x, double y) {
    return {type, static_cast<float>(x), static_cast<float>(y)};
}

// The hash of the record at offset as the file itself holds it.
std::optional<uint64_t> record_hash(FILE* file, int32_t offset) {
    uint64_t stamp = 0;
    if (file == nullptr || offset < 0 || !figfile::record_stamp(file, offset, stamp))
        return std::nullopt;
    return stamp;
}

// Device and inode of the open figures file.
std::optional<std::pair<uint64_t, uint64_t>> identity(FILE* file) {
    struct stat st {};
    if (file == nullptr || ::fstat(::fileno(file), &st) != 0) return std::nullopt;
    return std::pair<uint64_t, uint64_t>{st.st_dev, st.st_ino};
}

void add_number(std::vector<FIG_DETAIL>& note, uint64_t value) {
    for (int shift : {32, 0}) {
        const auto half = static_cast<uint32_t>(value >> shift);
        note.push_back(note_slot(NOTE_NUMBER, half >> 16, half & 0xFFFF));
    }
}

std::vector<FIG_DETAIL> note_slots() {
    const auto file = identity(figures_file);
    const RecoveryBase& base = recovery.base;
    // The offset counts only with the record it was taken from.
    const bool placed = file && figure_offset >= 0 && base.offset == figure_offset &&
                        base.device == file->first && base.inode == file->second;
    const int32_t offset = placed ? figure_offset : -1;
    std::vector<FIG_DETAIL> note{note_slot(NOTE_OFFSET, offset / 65536, offset % 65536)};
    if (figures_file_name[0] == 0) return note;
    std::string name = figures_file_name;
    if (file) {
        add_number(note, file->first);
        add_number(note, file->second);
        add_number(note, placed ? base.hash : 0);
        std::error_code error;
        const fs::path absolute = fs::absolute(name, error);
        if (!error && absolute.native().size() < FILE_NAME_SIZE) name = absolute.native();
    }
    for (const char c : name)
        note.push_back(note_slot(NOTE_CHARACTER, static_cast<unsigned char>(c), 0.0));
    return note;
}

// The figure as a live record, then the note as a superseded one: the bytes
// of the recovery file.
std::vector<unsigned char> recovery_bytes() {
    FIG_HEADER header = current_figure;
    header.version = FIG_VERSION;
    header.deleted = 0;
    const std::vector<FIG_DETAIL> note = note_slots();
    FIG_HEADER note_header{};
    note_header.version = FIG_VERSION;
    note_header.deleted = 1;
    std::memcpy(note_header.name, NOTE_NAME, sizeof NOTE_NAME);
    const auto count = static_cast<int16_t>(std::clamp<int>(detail_count, 0, MAX_DETAILS));
    const auto note_count = static_cast<int16_t>(note.size());
    const auto size =
        static_cast<size_t>(figfile::record_size(count) + figfile::record_size(note_count));
    // One byte more: a stream over memory ends what it wrote with a NUL.
    std::vector<unsigned char> bytes(size + 1);
    figfile::File file(fmemopen(bytes.data(), bytes.size(), "wb"));
    const bool written =
        file && figfile::write_record(file.get(), 0, header, {detail_array, size_t(count)}, count) &&
        figfile::write_record(file.get(), figfile::record_size(count), note_header, note,
                              note_count) &&
        std::fflush(file.get()) == 0;
    file.reset();
    bytes.resize(size);
    return written ? bytes : std::vector<unsigned char>{};
}

// What a whole, sound recovery file holds.
struct Recovered {
    FIG_HEADER header{};
    std::array<FIG_DETAIL, MAX_DETAILS> details{};
    int32_t offset = -1;
    std::optional<RecoveryBase> base;  // absent in the note of an older editor
    std::string file;
};

bool sound_figure(const FIG_HEADER& h) {
    return h.version == FIG_VERSION && h.deleted == 0 && h.count >= 0 && h.count <= MAX_DETAILS &&
           std::memchr(h.name, 0, sizeof h.name) != nullptr;
}

bool sound_note(const FIG_HEADER& h) {
    return h.version == FIG_VERSION && h.deleted != 0 && h.count >= 1 &&
           h.count <= 1 + NOTE_NUMBERS + FILE_NAME_SIZE &&
           std::strncmp(h.name, NOTE_NAME, sizeof h.name) == 0;
}

// A whole number from low to high stored in a float; checked before it is
// converted, so that no bytes of the file (NaN, infinities, huge values)
// reach a conversion they do not fit.
std::optional<int32_t> whole(float value, int32_t low, int32_t high) {
    if (!(value >= static_cast<float>(low) && value <= static_cast<float>(high)) ||
        value != std::floor(value))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<uint32_t> number_slot(const FIG_DETAIL& slot) {
    const auto high = whole(slot.x, 0, 0xFFFF), low = whole(slot.y, 0, 0xFFFF);
    if (slot.type != NOTE_NUMBER || !high || !low) return std::nullopt;
    return static_cast<uint32_t>(*high) << 16 | static_cast<uint32_t>(*low);
}

// The note read back into the offset, the file's identity and its name.
bool read_note(const std::vector<FIG_DETAIL>& note, Recovered& out) {
    const FIG_DETAIL& first = note[0];
    const auto high = whole(first.x, 0, 0x7FFF), low = whole(first.y, -1, 0xFFFF);
    if (first.type != NOTE_OFFSET || !high || !low || (*high > 0 && *low < 0)) return false;
    out.offset = *high * 65536 + *low;
    size_t next = 1;
    if (note.size() > 1 && note[1].type == NOTE_NUMBER) {
        if (note.size() < 1 + NOTE_NUMBERS) return false;
        std::array<uint64_t, NOTE_NUMBERS / 2> numbers{};
        for (int i = 0; i < NOTE_NUMBERS; ++i) {
            const auto half = number_slot(note[1 + i]);
            if (!half) return false;
            numbers[i / 2] = numbers[i / 2] << 32 | *half;
        }
        out.base = RecoveryBase{out.offset, numbers[0], numbers[1], numbers[2]};
        next = 1 + NOTE_NUMBERS;
    }
    for (size_t i = next; i < note.size(); ++i) {
        const auto code = whole(note[i].x, 1, 255);
        if (note[i].type != NOTE_CHARACTER || !code) return false;
        out.file.push_back(static_cast<char>(static_cast<unsigned char>(*code)));
    }
    return out.file.size() < FILE_NAME_SIZE && (next == 1 || !out.file.empty());
}

// The file walked as a figures file: exactly the two records, read whole;
// anything else is damage, and nothing of it is loaded.
bool read_records(const fs::path& path, Recovered& out) {
    // Opened without blocking: a named pipe or a device in its place is damage.
    const figfile::File file = figfile::open_regular(path.c_str(), figfile::Access::Read).file;
    if (!file) return false;
    figfile::Chain chain(file.get());
    if (!chain.start() || chain.next() != figfile::Chain::Step::Record) return false;
    out.header = chain.header();
    const int16_t count = out.header.count;
    if (!sound_figure(out.header) ||
        chain.read_details({out.details.data(), size_t(count)}) != count)
        return false;
    if (chain.next() != figfile::Chain::Step::Record || !sound_note(chain.header())) return false;
    std::vector<FIG_DETAIL> note(static_cast<size_t>(chain.header().count));
    if (chain.read_details(note) != chain.header().count || !read_note(note, out)) return false;
    struct stat st {};
    return chain.next() == figfile::Chain::Step::End && ::fstat(::fileno(file.get()), &st) == 0 &&
           st.st_size == chain.offset();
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
    if (error || !fs::path(file).is_absolute() || relative.empty() ||
        *relative.begin() == "..")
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
    if (figure_offset >= 0) remember_stored_record();  // a later save checks it again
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
    if (!recovery.held_argument.empty())
        told += " " + recovery.held_argument + " was not opened.";
    std::snprintf(recovery.recovered.data(), recovery.recovered.size(), "%s", told.c_str());
}

// Loads the file of an editor that is gone; a damaged one is put aside.
bool recover(const std::string& id) {
    const fs::path path = path_of(id, ".fig");
    Recovered r;
    if (read_records(path, r)) {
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

// Ids of the recovery files in the folder, the newest first.
std::vector<std::string> recovery_ids(const fs::path& folder) {
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path name = entry.path().filename();
        if (name.extension() != ".fig" || !name.string().starts_with("recovery-")) continue;
        std::error_code time_error;
        found.emplace_back(entry.last_write_time(time_error), name.stem().string());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a > b; });
    std::vector<std::string> ids;
    for (const auto& f : found) ids.push_back(f.second);
    return ids;
}

// Lock files of editors that ended with nothing to recover.
void remove_stale_locks() {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(recovery.folder, error)) {
        const fs::path name = entry.path().filename();
        if (name.extension() != ".lock" || !name.string().starts_with("recovery-")) continue;
        const std::string id = name.stem().string();
        if (id == recovery.id || fs::exists(path_of(id, ".fig"))) continue;
        const int fd = take_lock(recovery.folder, id);
        if (fd < 0) continue;
        ::unlink(path_of(id, ".lock").c_str());
        ::close(fd);
    }
}

// An id of this editor's own, locked.
bool take_own_id() {
    const std::string base = "recovery-" + std::to_string(::getpid());
    for (int n = 0; n < 100; ++n) {
        const std::string id = n == 0 ? base : base + "-" + std::to_string(n);
        if (fs::exists(path_of(id, ".fig"))) continue;
        const int fd = take_lock(recovery.folder, id);
        if (fd < 0) continue;
        recovery.id = id;
        recovery.lock_fd = fd;
        return true;
    }
    return false;
}

void report_write_failure(const char* what) {
    if (recovery.write_failed) return;
    recovery.write_failed = true;
    c_error_format("Recovery file %s not written: %s.", path_of(recovery.id, ".fig").c_str(), what);
    c_restore_gstate();
}

}  // namespace

fs::path default_recovery_folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return fs::path(state) / "figed";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0) return fs::path(home) / ".local" / "state" / "figed";
    return {};
}

bool recovery_waiting(const fs::path& folder) {
    if (folder.empty()) return false;
    for (const std::string& id : recovery_ids(folder)) {
        const int fd = take_lock(folder, id);
        if (fd < 0) continue;  // a running editor's
        Recovered r;
        const bool sound = read_records(path_in(folder, id, ".fig"), r);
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
        const int fd = take_lock(recovery.folder, id);
        if (fd < 0) continue;  // a running editor's
        recovery.id = id;
        recovery.lock_fd = fd;
        recovered = recover(id);
        break;
    }
    recovery.held_argument.clear();
    if (recovery.lock_fd < 0 && !take_own_id()) {
        c_error_format("No recovery file can be kept in %s.", folder.c_str());
        c_restore_gstate();
        recovery = RecoveryState{};
        return false;
    }
    remove_stale_locks();
    return recovered;
}

void note_recovery_base() {
    recovery.base = RecoveryBase{};
    const auto file = identity(figures_file);
    const std::optional<uint64_t> hash = record_hash(figures_file, figure_offset);
    if (file && hash) recovery.base = RecoveryBase{figure_offset, file->first, file->second, *hash};
}

void write_recovery_in_background(bool background) {
    recovery.mode = background ? BackgroundFile::Mode::Background : BackgroundFile::Mode::Waited;
    recovery.writer.reset();
}

namespace {

// The writer of this editor's file, started with the first write.
BackgroundFile* writer() {
    if (recovery.lock_fd < 0) return nullptr;
    if (!recovery.writer)
        recovery.writer = std::make_unique<BackgroundFile>(path_of(recovery.id, ".fig"), recovery.mode);
    return recovery.writer.get();
}

// A failed write is told once, at the next change, until a write succeeds.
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
    std::vector<unsigned char> bytes = recovery_bytes();
    if (bytes.empty()) {
        report_write_failure("cannot make its records");
        return;
    }
    file->write(std::move(bytes));
    note_earlier_writes(*file);
}

void remove_recovery() {
    BackgroundFile* file = writer();
    if (file == nullptr) return;
    file->remove();
    note_earlier_writes(*file);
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

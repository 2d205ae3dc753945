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
// in its figures file and the figures file's name.
#include "recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "editor.h"
#include "figfile.h"

namespace fs = std::filesystem;

namespace {

constexpr char NOTE_NAME[] = "FIGED RECOVERY";
// The note's first slot holds the figure's offset as two 16-bit halves in x
// and y (exact as floats); each further slot one character of the file name.
constexpr int16_t NOTE_OFFSET = 0;
constexpr int16_t NOTE_CHARACTER = 1;

struct Recovery {
    fs::path folder;  // empty: no recovery file is kept
    std::string id;
    int lock_fd = -1;
    bool write_failed = false;                      // reported once, until a write succeeds again
    std::array<char, ERROR_TEXT_SIZE> recovered{};  // what was recovered, still to be told
};

Recovery recovery;

fs::path path_of(const std::string& id, const char* ending) {
    return recovery.folder / (id + ending);
}

// ---- the lock ------------------------------------------------------------------------

// The lock of an id, when no running editor holds it; -1 otherwise. A lock
// file removed (as stale) between the open and the lock no longer guards
// its id: the lock then counts only while its file is still the one opened.
int take_lock(const std::string& id) {
    const fs::path path = path_of(id, ".lock");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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

std::vector<FIG_DETAIL> note_slots() {
    std::vector<FIG_DETAIL> note{
        note_slot(NOTE_OFFSET, figure_offset / 65536, figure_offset % 65536)};
    for (const char* c = figures_file_name; *c != 0; ++c)
        note.push_back(note_slot(NOTE_CHARACTER, static_cast<unsigned char>(*c), 0.0));
    return note;
}

// The figure as a live record, then the note as a superseded one.
bool write_records(FILE* file) {
    FIG_HEADER header = current_figure;
    header.version = FIG_VERSION;
    header.deleted = 0;
    const std::vector<FIG_DETAIL> note = note_slots();
    FIG_HEADER note_header{};
    note_header.version = FIG_VERSION;
    note_header.deleted = 1;
    std::memcpy(note_header.name, NOTE_NAME, sizeof NOTE_NAME);
    return figfile::write_record(file, 0, header, {detail_array, size_t(detail_count)},
                                 detail_count) &&
           figfile::write_record(file, figfile::record_size(detail_count), note_header, note,
                                 static_cast<int16_t>(note.size()));
}

// What a whole, sound recovery file holds.
struct Recovered {
    FIG_HEADER header{};
    std::array<FIG_DETAIL, MAX_DETAILS> details{};
    int32_t offset = -1;
    std::string file;
};

bool sound_figure(const FIG_HEADER& h) {
    return h.version == FIG_VERSION && h.deleted == 0 && h.count >= 0 && h.count <= MAX_DETAILS &&
           std::memchr(h.name, 0, sizeof h.name) != nullptr;
}

bool sound_note(const FIG_HEADER& h) {
    return h.version == FIG_VERSION && h.deleted != 0 && h.count >= 1 &&
           h.count <= FILE_NAME_SIZE && std::strncmp(h.name, NOTE_NAME, sizeof h.name) == 0;
}

// The note read back into the offset and the file name.
bool read_note(const std::vector<FIG_DETAIL>& note, Recovered& out) {
    const FIG_DETAIL& first = note[0];
    if (first.type != NOTE_OFFSET) return false;
    out.offset = static_cast<int32_t>(first.x) * 65536 + static_cast<int32_t>(first.y);
    for (size_t i = 1; i < note.size(); ++i) {
        const float code = note[i].x;
        if (note[i].type != NOTE_CHARACTER || !(code >= 1.0f && code <= 255.0f)) return false;
        out.file.push_back(static_cast<char>(static_cast<unsigned char>(code)));
    }
    return true;
}

// The file walked as a figures file: exactly the two records, read whole;
// anything else is damage, and nothing of it is loaded.
bool read_records(const fs::path& path, Recovered& out) {
    const figfile::File file(std::fopen(path.c_str(), "rb"));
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
    std::error_code error;
    return chain.next() == figfile::Chain::Step::End &&
           fs::file_size(path, error) == static_cast<uintmax_t>(chain.offset()) && !error;
}

// ---- taking the work back --------------------------------------------------------------

// The recorded offset holds only while the figures file still has this
// figure there; otherwise the next save places it anew.
int32_t checked_offset(int32_t offset) {
    if (offset < 0 || figures_file == nullptr) return -1;
    FIG_HEADER stored{};
    if (figfile::read_header_at(figures_file, offset, stored) != figfile::Read::Ok) return -1;
    const bool same = stored.version == FIG_VERSION && stored.deleted == 0 &&
                      std::strcmp(stored.name, current_figure.name) == 0;
    return same ? offset : -1;
}

void load_recovered(const Recovered& r) {
    std::memcpy(&current_figure, &r.header, sizeof current_figure);
    for (FIG_DETAIL& d : detail_array) d = FIG_DETAIL{DETAIL_EMPTY, 0.0f, 0.0f};
    std::copy(r.details.begin(), r.details.begin() + r.header.count, detail_array);
    detail_count = r.header.count;
    std::snprintf(figures_file_name, FILE_NAME_SIZE, "%s", r.file.c_str());
    const bool had_file = !r.file.empty();
    if (had_file) open_figures_file(0);  // empties the name when it fails
    figure_offset = checked_offset(r.offset);
    redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
    const char* name = current_figure.name[0] != 0 ? current_figure.name : "(no name)";
    char* out = recovery.recovered.data();
    const size_t size = recovery.recovered.size();
    // A long path is told by its end, as the status line shows it.
    constexpr size_t room = 100;
    const std::string file =
        r.file.size() <= room ? r.file : "..." + r.file.substr(r.file.size() - room);
    if (!had_file)
        std::snprintf(out, size,
                      "Recovered unsaved figure %s (no figures file). It is not saved yet.", name);
    else if (figures_file_name[0] == 0)
        std::snprintf(out, size,
                      "Recovered unsaved figure %s; its file %s cannot be opened. Not saved yet.",
                      name, file.c_str());
    else
        std::snprintf(out, size, "Recovered unsaved figure %s of %s. It is not saved yet.", name,
                      file.c_str());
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
std::vector<std::string> recovery_ids() {
    std::vector<std::pair<fs::file_time_type, std::string>> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(recovery.folder, error)) {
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
        const int fd = take_lock(id);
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
        const int fd = take_lock(id);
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

bool open_recovery(const fs::path& folder) {
    close_recovery();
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
    bool recovered = false;
    for (const std::string& id : recovery_ids()) {
        const int fd = take_lock(id);
        if (fd < 0) continue;  // a running editor's
        recovery.id = id;
        recovery.lock_fd = fd;
        recovered = recover(id);
        break;
    }
    if (recovery.lock_fd < 0 && !take_own_id()) {
        c_error_format("No recovery file can be kept in %s.", folder.c_str());
        c_restore_gstate();
        recovery = Recovery{};
        return false;
    }
    remove_stale_locks();
    return recovered;
}

// A temporary file first, then renamed over the old one: the file on disk
// is always either the previous figure or the new one, whole.
void write_recovery() {
    if (recovery.lock_fd < 0) return;
    const fs::path target = path_of(recovery.id, ".fig");
    const fs::path temporary = path_of(recovery.id, ".fig.tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (file == nullptr) {
        report_write_failure(std::strerror(errno));
        if (fd >= 0) ::close(fd);
        return;
    }
    // Synced before the rename, so that a power cut leaves a whole file.
    const bool written = write_records(file) && std::fflush(file) == 0 && ::fsync(fd) == 0;
    const int saved_errno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int reason = !written ? saved_errno : errno;
        ::unlink(temporary.c_str());
        report_write_failure(std::strerror(reason));
        return;
    }
    recovery.write_failed = false;
}

void remove_recovery() {
    if (recovery.lock_fd < 0) return;
    ::unlink(path_of(recovery.id, ".fig").c_str());
}

void close_recovery() {
    if (recovery.lock_fd >= 0) {
        remove_recovery();
        ::unlink(path_of(recovery.id, ".lock").c_str());
        ::close(recovery.lock_fd);
    }
    recovery = Recovery{};
}

void report_recovered() {
    if (recovery.recovered[0] == 0) return;
    show_notice(recovery.recovered.data());
    recovery.recovered[0] = 0;
}

void abandon_recovery() {
    if (recovery.lock_fd >= 0) ::close(recovery.lock_fd);
    recovery = Recovery{};
}

fs::path recovery_file_path() {
    if (recovery.lock_fd < 0) return {};
    return path_of(recovery.id, ".fig");
}

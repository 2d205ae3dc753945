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
// superseded record, which every reader of figures files skips, whose slots
// hold the editor's own note: the figure's offset in its figures file
// (4 bytes, little-endian) and the figures file's name with its NUL.
#include "recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "byte_order.h"
#include "editor.h"

namespace fs = std::filesystem;

namespace {

constexpr char NOTE_NAME[] = "FIGED RECOVERY";
constexpr size_t HEADER_SIZE = sizeof(FIG_HEADER);
constexpr size_t DETAIL_SIZE = sizeof(FIG_DETAIL);
constexpr size_t NOTE_FIXED = 4;  // the figure's offset
constexpr size_t LARGEST_FILE =
    2 * HEADER_SIZE + MAX_DETAILS * DETAIL_SIZE + NOTE_FIXED + FILE_NAME_SIZE + DETAIL_SIZE;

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

// The lock of an id, when no running editor holds it; -1 otherwise.
int take_lock(const std::string& id) {
    const int fd = ::open(path_of(id, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
    return -1;
}

// ---- the file's bytes ----------------------------------------------------------------

// A 32-bit number in the file's byte order (little-endian), either way.
int32_t in_file_order(int32_t value) {
    if constexpr (std::endian::native == std::endian::little) return value;
    return byte_order::swapped(value);
}

template <class Record>
void put(std::vector<unsigned char>& bytes, const Record& record) {
    const Record out = byte_order::in_file_order(record);
    const auto* p = reinterpret_cast<const unsigned char*>(&out);
    bytes.insert(bytes.end(), p, p + sizeof out);
}

template <class Record>
Record get(const unsigned char* bytes) {
    Record record;
    std::memcpy(&record, bytes, sizeof record);
    return byte_order::in_file_order(record);
}

std::vector<unsigned char> figure_bytes() {
    std::vector<unsigned char> bytes;
    FIG_HEADER header = current_figure;
    header.version = FIG_VERSION;
    header.deleted = 0;
    header.count = detail_count;
    put(bytes, header);
    for (int16_t i = 0; i < detail_count; ++i) put(bytes, detail_array[i]);

    std::vector<unsigned char> note(NOTE_FIXED);
    const int32_t offset = in_file_order(figure_offset);
    std::memcpy(note.data(), &offset, NOTE_FIXED);
    const size_t name_length = strnlen(figures_file_name, FILE_NAME_SIZE - 1);
    note.insert(note.end(), figures_file_name, figures_file_name + name_length);
    note.push_back(0);
    note.resize((note.size() + DETAIL_SIZE - 1) / DETAIL_SIZE * DETAIL_SIZE, 0);
    FIG_HEADER note_header{};
    note_header.version = FIG_VERSION;
    note_header.count = static_cast<int16_t>(note.size() / DETAIL_SIZE);
    note_header.deleted = 1;
    std::memcpy(note_header.name, NOTE_NAME, sizeof NOTE_NAME);
    put(bytes, note_header);
    bytes.insert(bytes.end(), note.begin(), note.end());
    return bytes;
}

// What a whole, sound recovery file holds.
struct Recovered {
    FIG_HEADER header{};
    std::array<FIG_DETAIL, MAX_DETAILS> details{};
    int32_t offset = -1;
    std::array<char, FILE_NAME_SIZE> file{};
};

bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

// The file's bytes read back; false for anything the editor did not write
// whole, so that nothing of a damaged file is loaded.
bool parse(const std::vector<unsigned char>& bytes, Recovered& out) {
    if (bytes.size() < 2 * HEADER_SIZE) return false;
    out.header = get<FIG_HEADER>(bytes.data());
    const FIG_HEADER& h = out.header;
    if (h.version != FIG_VERSION || h.deleted != 0 || h.count < 0 || h.count > MAX_DETAILS ||
        !terminated(h.name, sizeof h.name))
        return false;
    const size_t note_at = HEADER_SIZE + DETAIL_SIZE * static_cast<size_t>(h.count);
    if (bytes.size() < note_at + HEADER_SIZE) return false;
    const auto note = get<FIG_HEADER>(bytes.data() + note_at);
    if (note.version != FIG_VERSION || note.deleted == 0 ||
        std::strncmp(note.name, NOTE_NAME, sizeof note.name) != 0 || note.count < 1)
        return false;
    const size_t note_size = DETAIL_SIZE * static_cast<size_t>(note.count);
    if (bytes.size() != note_at + HEADER_SIZE + note_size) return false;
    for (int16_t i = 0; i < h.count; ++i)
        out.details[i] = get<FIG_DETAIL>(bytes.data() + HEADER_SIZE + DETAIL_SIZE * i);
    const unsigned char* text = bytes.data() + note_at + HEADER_SIZE;
    int32_t offset = 0;
    std::memcpy(&offset, text, NOTE_FIXED);
    out.offset = in_file_order(offset);
    const char* name = reinterpret_cast<const char*>(text + NOTE_FIXED);
    const size_t room = std::min(note_size - NOTE_FIXED, out.file.size());
    if (!terminated(name, room)) return false;
    std::memcpy(out.file.data(), name, strnlen(name, room));
    return true;
}

bool read_file(const fs::path& path, std::vector<unsigned char>& bytes) {
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    bytes.resize(LARGEST_FILE + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    bytes.resize(got);
    return !failed && got <= LARGEST_FILE;
}

// ---- taking the work back --------------------------------------------------------------

// The recorded offset holds only while the figures file still has this
// figure there; otherwise the next save places it anew.
int32_t checked_offset(int32_t offset) {
    if (offset < 0 || figures_file == nullptr) return -1;
    FIG_HEADER stored{};
    if (std::fseek(figures_file, offset, SEEK_SET) != 0 ||
        std::fread(&stored, sizeof stored, 1, figures_file) != 1)
        return -1;
    stored = byte_order::in_file_order(stored);
    stored.name[FIG_NAME_SIZE - 1] = 0;
    const bool same = stored.version == FIG_VERSION && stored.deleted == 0 &&
                      std::strcmp(stored.name, current_figure.name) == 0;
    return same ? offset : -1;
}

void load_recovered(const Recovered& r) {
    std::memcpy(&current_figure, &r.header, sizeof current_figure);
    for (FIG_DETAIL& d : detail_array) d = FIG_DETAIL{DETAIL_EMPTY, 0.0f, 0.0f};
    std::copy(r.details.begin(), r.details.begin() + r.header.count, detail_array);
    detail_count = r.header.count;
    std::memcpy(figures_file_name, r.file.data(), FILE_NAME_SIZE);
    figures_file_name[FILE_NAME_SIZE - 1] = 0;
    const bool had_file = figures_file_name[0] != 0;
    std::array<char, FILE_NAME_SIZE> file{};
    std::memcpy(file.data(), figures_file_name, FILE_NAME_SIZE);
    if (had_file) open_figures_file(0);
    figure_offset = checked_offset(r.offset);
    redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
    const char* name = current_figure.name[0] != 0 ? current_figure.name : "(no name)";
    char* out = recovery.recovered.data();
    const size_t size = recovery.recovered.size();
    if (!had_file)
        std::snprintf(out, size,
                      "Recovered unsaved figure %s (no figures file). It is not saved yet.", name);
    else if (figures_file_name[0] == 0)
        std::snprintf(out, size,
                      "Recovered unsaved figure %s; its file %s cannot be opened. Not saved yet.",
                      name, file.data());
    else
        std::snprintf(out, size, "Recovered unsaved figure %s of %s. It is not saved yet.", name,
                      figures_file_name);
}

// Loads the file of an editor that is gone; a damaged one is put aside.
bool recover(const std::string& id) {
    const fs::path path = path_of(id, ".fig");
    std::vector<unsigned char> bytes;
    Recovered r;
    if (read_file(path, bytes) && parse(bytes, r)) {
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

bool write_all(int fd, const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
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
    if (fd < 0) {
        report_write_failure(std::strerror(errno));
        return;
    }
    const bool written = write_all(fd, figure_bytes()) && ::fsync(fd) == 0;
    const int saved_errno = errno;
    const bool closed = ::close(fd) == 0;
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
    c_error(recovery.recovered.data());
    c_restore_gstate();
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

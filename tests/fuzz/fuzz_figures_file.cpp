// Runs the editor's figures file operations over arbitrary bytes: the input
// becomes a figures file, which is listed; its first figure is loaded,
// drawn, grown and saved back (in place or moved), and a new figure is
// placed. After every save that reported nothing, the record the editor
// points at must hold exactly what it saved. The editor's screen is opened
// once; each input costs a file write and the operations.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "device.h"
#include "editor.h"
#include "figfile.h"
#include "scripted_host.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Answers every second poll with Enter, so that each message's wait and
// each page of a list end after a few polls; counts the messages shown.
class AnsweringHost : public dev::ScriptedHost {
public:
    int messages = 0;

    void poll(std::vector<dev::InputEvent>& events) override {
        if (twindows[0].hidden == 0 && armed_) {
            ++messages;
            armed_ = false;
        }
        answer_ = !answer_;
        if (!answer_) return;
        events.push_back({.kind = dev::InputEvent::KEY, .code = 13});
        armed_ = true;
    }

private:
    bool answer_ = false;
    bool armed_ = true;
};

struct Session {
    // In memory where the system offers it: each input rewrites the file
    // and a save writes its side file, which a disk would only slow down.
    char path[32] = "/dev/shm/fuzzfigXXXXXX";
    AnsweringHost* host = nullptr;

    Session() {
        if (access("/dev/shm", W_OK) != 0) std::snprintf(path, sizeof path, "/tmp/fuzzfigXXXXXX");
        const int fd = mkstemp(path);
        if (fd < 0) abort();
        close(fd);
        // The smallest screen: the file logic is the same, the pixels fewer.
        auto owned = std::make_unique<AnsweringHost>();
        owned->accept_only({0x0D});
        host = owned.get();
        dev::install_host(std::move(owned));
        c_open_screen();
        mouse_reset();
    }
    ~Session() {
        unlink(path);
        unlink(figfile::journal_path(path).c_str());
    }
};

void check_state() {
    check(detail_count >= 0 && detail_count <= MAX_DETAILS);
    check(std::memchr(current_figure.name, 0, sizeof current_figure.name) != nullptr);
}

void write_input(const char* path, const uint8_t* data, size_t size) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) abort();
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) abort();
    close(fd);
}

// The name of the first record, as a load would be asked for it.
void first_name(const uint8_t* data, size_t size, char (&name)[FIG_NAME_SIZE]) {
    std::memset(name, 0, sizeof name);
    if (size >= offsetof(FIG_HEADER, name) + FIG_NAME_SIZE)
        std::memcpy(name, data + offsetof(FIG_HEADER, name), FIG_NAME_SIZE - 1);
}

// A figure whose points are all on the screen's scale: far-off coordinates
// would only test how fast the raster skips the invisible.
bool drawable() {
    for (int i = 0; i < detail_count; ++i)
        if (!(std::fabs(detail_array[i].x) < 4.0f && std::fabs(detail_array[i].y) < 4.0f))
            return false;
    return std::fabs(current_figure.origin_x) < 4.0f && std::fabs(current_figure.origin_y) < 4.0f;
}

// Saves, then, when no message was shown, reads the record at figure_offset
// through a stream of its own: live, the figure's name and header, its
// elements, and empty slots after them.
void save_and_check(Session& session) {
    const int before = session.host->messages;
    save_figure();
    check_state();
    if (session.host->messages != before) return;
    check(figure_offset >= 0);
    figfile::File file(std::fopen(session.path, "rb"));
    check(file != nullptr);
    FIG_HEADER stored{};
    check(figfile::reread_header(file.get(), figure_offset, stored) == figfile::Read::Ok);
    check(stored.deleted == 0 && stored.version == FIG_VERSION);
    check(std::strcmp(stored.name, current_figure.name) == 0);
    check(stored.count >= detail_count);
    std::vector<FIG_DETAIL> slots(std::max<int>(stored.count, 0));
    check(figfile::read_details(file.get(), figure_offset, stored, slots) == stored.count);
    check(detail_count == 0 ||
          std::memcmp(slots.data(), detail_array, sizeof(FIG_DETAIL) * detail_count) == 0);
    for (size_t i = detail_count; i < slots.size(); ++i)
        check(slots[i].type == DETAIL_EMPTY && slots[i].x == 0.0f && slots[i].y == 0.0f);
}

void exercise(Session& session, const uint8_t* data, size_t size) {
    list_figures();
    char name[FIG_NAME_SIZE];
    first_name(data, size, name);
    figure_offset = load_figure(name);
    check_state();
    if (figure_offset >= 0) {
        if (drawable()) redraw_figure(1.0, current_figure.origin_x, current_figure.origin_y);
        // Grown by up to a handful of elements: in place while it fits,
        // else moved.
        const int more = static_cast<int>(size % 7);
        for (int i = 0; i < more && detail_count < MAX_DETAILS - 1; ++i)
            append_detail(DETAIL_DRAW, 0.01 * i, -0.01 * i);
        save_and_check(session);
    }
    std::strcpy(current_figure.name, "NEW");
    detail_count = static_cast<int16_t>(size % MAX_DETAILS);
    figure_offset = -1;
    save_and_check(session);
    list_figures();
    check_state();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    reset_editor_state_for_start();
    reset_figure();
    std::snprintf(figures_file_name, sizeof figures_file_name, "%s", session.path);
    // One input in sixteen reaches the creation of a missing file.
    const bool create = size % 16 == 5;
    if (create)
        unlink(session.path);
    else
        write_input(session.path, data, size);
    try {
        if (open_figures_file(create ? 1 : 0) == 0) exercise(session, data, size);
    } catch (const dev::ScriptExhausted&) {
        // The end of the input for this run.
    }
    close_figures_file();
    return 0;
}

// Runs the figures file operations over arbitrary bytes: the input becomes a
// figures file, which is listed, searched, and saved into twice.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "device.h"
#include "editor.h"
#include "scripted_host.h"

namespace {

// Answers every second poll with Enter, so that each message's wait ends
// after a few polls however many messages an input causes.
class AnsweringHost : public dev::ScriptedHost {
public:
    void poll(std::vector<dev::InputEvent>& events) override {
        answer_ = !answer_;
        if (answer_) events.push_back({.kind = dev::InputEvent::KEY, .code = 13});
    }

private:
    bool answer_ = false;
};

struct Session {
    char path[24] = "/tmp/fuzzfigXXXXXX";

    Session() {
        const int fd = mkstemp(path);
        if (fd < 0) abort();
        close(fd);
        // The smallest screen: the file logic is the same, the pixels fewer.
        auto host = std::make_unique<AnsweringHost>();
        host->accept_only({0x0D});
        dev::install_host(std::move(host));
        c_open_screen();
        mouse_reset();
    }
    ~Session() { unlink(path); }
};

void check_state() {
    if (detail_count < 0 || detail_count > MAX_DETAILS) __builtin_trap();
    if (std::memchr(current_figure.name, 0, sizeof current_figure.name) == nullptr)
        __builtin_trap();
}

void write_input(const char* path, const uint8_t* data, size_t size) {
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) abort();
    std::fclose(out);
}

// The name of the first record, as a load would be asked for it.
void first_name(const uint8_t* data, size_t size, char (&name)[FIG_NAME_SIZE]) {
    std::memset(name, 0, sizeof name);
    if (size >= offsetof(FIG_HEADER, name) + FIG_NAME_SIZE)
        std::memcpy(name, data + offsetof(FIG_HEADER, name), FIG_NAME_SIZE - 1);
}

void exercise(const uint8_t* data, size_t size) {
    list_figures();
    char name[FIG_NAME_SIZE];
    first_name(data, size, name);
    for (const char* wanted : {"A", "plan"}) {
        load_figure(wanted);
        check_state();
    }
    figure_offset = load_figure(name);
    check_state();
    // The loaded figure (or what is left of a failed load) goes back, then a
    // new figure of a size taken from the input is placed.
    if (current_figure.name[0] == 0) std::strcpy(current_figure.name, "FUZZ");
    save_figure();
    std::strcpy(current_figure.name, "NEW");
    detail_count = static_cast<int16_t>(size % (MAX_DETAILS + 1));
    figure_offset = -1;
    save_figure();
    list_figures();
    check_state();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    write_input(session.path, data, size);
    reset_editor_state_for_start();
    reset_figure();
    std::snprintf(figures_file_name, sizeof figures_file_name, "%s", session.path);
    try {
        if (open_figures_file(0) == 0) exercise(data, size);
    } catch (const dev::ScriptExhausted&) {
        // The end of the input for this run.
    }
    close_figures_file();
    return 0;
}

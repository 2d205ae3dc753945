// The web host: emscripten's HTML5 callbacks, registered once, turn the
// browser's pointer and key events into our events in a queue that poll
// hands to the device; frames go into the page's canvas through a colour
// table. A wait at rest gives the browser its turn (Asyncify) until an
// event wakes it (or half a second has passed), so an idle editor costs
// next to nothing. The browser side (canvas scale,
// cursors, storage) is in web/host_support.js.
#include "web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/file.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "control_key.h"
#include "cursor_image.h"
#include "device.h"
#include "frame_convert.h"

// The browser side, one line each; figedHost is defined in host_support.js.
EM_JS(int, figed_open_canvas, (int width, int height), { return figedHost.open(width, height); });
EM_JS(void, figed_close_canvas, (), { figedHost.close(); });
EM_JS(int, figed_fit_canvas, (), { return figedHost.fit(); });
EM_JS(void, figed_show_frame, (const void* rgba, int bytes), { figedHost.show(rgba, bytes); });
EM_JS(int, figed_pointer_at, (long client_x, long client_y),
      { return figedHost.pointerAt(client_x, client_y); });
EM_JS(void, figed_set_cursor, (const uint32_t* pixels, int width, int height, int hot_x, int hot_y),
      { figedHost.setCursor(pixels, width, height, hot_x, hot_y); });
EM_JS(void, figed_show_cursor, (int visible), { figedHost.showCursor(visible); });
EM_JS(void, figed_focus_canvas, (), { figedHost.focus(); });
EM_JS(void, figed_set_title, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(void, figed_wake, (), { figedHost.wakeUp(); });
EM_JS(int, figed_storage_changed, (), { return figedHost.storageChanged() ? 1 : 0; });
EM_JS(void, figed_want_text, (int waiting), { figedInput.wantText(waiting); });
EM_JS(int, figed_offer_download, (const char* name, const void* data, int size),
      { return figedHost.download(UTF8ToString(name), HEAPU8.slice(data, data + size)); });
EM_JS(void, figed_listen_pointers, (void* host), { figedInput.start(host); });
EM_ASYNC_JS(int, figed_flock, (int fd, int operation),
            { return await figedHost.flock(fd, operation); });
EM_ASYNC_JS(int, figed_sync, (), { return (await figedHost.store()) ? 0 : -1; });
EM_ASYNC_JS(void, figed_store, (), { await figedHost.store(); });
EM_ASYNC_JS(void, figed_wait_input, (int timeout_ms), { await figedHost.waitInput(timeout_ms); });
EM_ASYNC_JS(void, figed_finish, (), { await figedHost.finish(); });

namespace dev {

namespace {

constexpr const char* canvas_selector = "#figed-screen";
// A wait with nothing queued sleeps until an event wakes it, or this long.
constexpr int idle_wait_ms = 500;
// Browsers take cursor pictures of up to 128 x 128 pixels.
constexpr int largest_cursor_scale = 8;
// What web/input.js reports of a finger or pen; a pinch turns the wheel.
constexpr int POINTER_MOVE = 0, POINTER_PRESS = 1, POINTER_RELEASE = 2, POINTER_WHEEL = 3;

int16_t button_code(unsigned short button) {
    switch (button) {
        case 0:
            return 1;
        case 1:
            return 4;
        case 2:
            return 2;
        default:
            return 0;
    }
}

// Keys named by KeyboardEvent.key that have no character of their own: a
// control character, or 0 and a PC scan code (extended).
struct KeyCode {
    std::string_view key;
    int16_t code;
    bool extended;
};

constexpr std::array<KeyCode, 24> key_codes = {{
    {"Enter", 13, false},     {"Backspace", 8, false}, {"Tab", 9, false},
    {"Escape", 27, false},    {"F1", 59, true},        {"F2", 60, true},
    {"F3", 61, true},         {"F4", 62, true},        {"F5", 63, true},
    {"F6", 64, true},         {"F7", 65, true},        {"F8", 66, true},
    {"F9", 67, true},         {"F10", 68, true},       {"Home", 71, true},
    {"ArrowUp", 72, true},    {"PageUp", 73, true},    {"ArrowLeft", 75, true},
    {"ArrowRight", 77, true}, {"End", 79, true},       {"ArrowDown", 80, true},
    {"PageDown", 81, true},   {"Insert", 82, true},    {"Delete", 83, true},
}};

// The editor's Ctrl+letter keys, by the key's letter in the user's layout
// (Ctrl+A, on the screen, is the editor's rather than a selection of the
// page's text); 0 for the others, which stay the browser's.
// Ctrl+N and Ctrl+Q stay the browser's (a new window, the browser's end),
// which some browsers never hand to a page.
int16_t control_key_of(const EmscriptenKeyboardEvent& event) {
    if (!event.ctrlKey || event.altKey || event.metaKey) return 0;
    const std::string_view name = event.key;
    if (name.size() != 1 || (name[0] | 0x20) == 'n' || (name[0] | 0x20) == 'q') return 0;
    return control_key(name[0], event.shiftKey);
}

// Alt (without Ctrl, which with Alt is AltGr) and a letter: the letter's
// scan code, by the layout's letter, or by the key's place where Alt
// changes the letter (Option on a Mac); 0 for another key.
int16_t alt_letter_of(const EmscriptenKeyboardEvent& event) {
    if (!event.altKey || event.ctrlKey || event.metaKey) return 0;
    const std::string_view name = event.key;
    if (name.size() == 1 && alt_letter_scan(name[0]) != 0) return alt_letter_scan(name[0]);
    const std::string_view place = event.code;
    if (place.size() == 4 && place.substr(0, 3) == "Key") return alt_letter_scan(place[3]);
    return 0;
}

const KeyCode* find_key(std::string_view key) {
    const auto* found = std::find_if(key_codes.begin(), key_codes.end(),
                                     [&](const KeyCode& k) { return k.key == key; });
    return found == key_codes.end() ? nullptr : found;
}

// The page's canvas wants R, G, B, A bytes: the table's 0xFFRRGGBB entries
// with red and blue exchanged, stored little-endian.
ColourTable rgba_table(int16_t mode) {
    ColourTable table = colour_table(mode);
    for (uint32_t& c : table) c = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
    return table;
}

class WebHost final : public Host {
public:
    bool set_mode(int16_t mode, VideoConfig& config) override;
    void restore_mode() override;
    void poll(std::vector<InputEvent>& events) override;
    bool wait(std::optional<std::chrono::milliseconds> limit) override;
    void present(const Raster& raster) override;
    void set_pointer_visible(bool visible) override;
    void set_pointer_shape(const PointerShape& shape) override;
    // The pointer belongs to the user: it is never warped.
    void set_pointer_position(int16_t, int16_t) override {}
    // The page's title stands for the window's.
    void set_title(const char* title) override { figed_set_title(title); }
    void want_text(bool waiting) override { figed_want_text(waiting); }
    bool offer_download(const char* name, const std::string& bytes) override {
        return figed_offer_download(name, bytes.data(), static_cast<int>(bytes.size())) != 0;
    }
    [[noreturn]] void end_process(int status) override;

    // From the page's touch and pen handling (web/input.js): a position
    // packed as x << 16 | y, a press or release of a button there (marked as
    // a touch screen's, which the menus take more broadly than a mouse's) or
    // wheel clicks there (button: away from the user positive, as a pinch
    // spreads), a key.
    void pointer(int kind, int packed, int16_t button);
    void key_code(int16_t code) { push({.kind = InputEvent::KEY, .code = code}); }

private:
    void listen();
    void push(const InputEvent& event);
    void emit_position(long client_x, long client_y);
    void make_cursor();
    void follow_scale();

    static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* event, void* host);
    static EM_BOOL on_wheel(int type, const EmscriptenWheelEvent* event, void* host);
    EM_BOOL wheel(const EmscriptenWheelEvent& event);
    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void* host);
    static EM_BOOL on_resize(int type, const EmscriptenUiEvent* event, void* host);
    EM_BOOL mouse(int type, const EmscriptenMouseEvent& event);
    EM_BOOL key(const EmscriptenKeyboardEvent& event);

    bool listening_ = false;
    bool open_ = false;
    int width_ = 0, height_ = 0;
    int scale_ = 1;  // CSS pixels per screen pixel
    ColourTable colours_{};
    std::vector<uint32_t> frame_;
    std::vector<InputEvent> queue_;
    int16_t last_x_ = -1, last_y_ = -1;
    int16_t held_ = 0;  // buttons pressed on the canvas and not yet released
    double wheel_x_ = 0.0, wheel_y_ = 0.0;  // wheel turned, not yet a whole click
    bool pointer_visible_ = false;
    PointerShape shape_{};
};

bool WebHost::set_mode(int16_t mode, VideoConfig& config) {
    if (config.width <= 0 || config.height <= 0) return false;
    const int scale = figed_open_canvas(config.width, config.height);
    if (scale == 0) return false;
    open_ = true;
    scale_ = scale;
    width_ = config.width;
    height_ = config.height;
    colours_ = rgba_table(mode);
    frame_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0xFF000000u);
    last_x_ = last_y_ = -1;
    listen();
    make_cursor();
    return true;
}

void WebHost::restore_mode() {
    if (open_) figed_close_canvas();
    open_ = false;
    frame_.clear();
}

// The browser's callbacks, once: presses and keys on the canvas; moves and
// releases anywhere in the page, so that a drag that leaves the canvas is
// still followed and ended.
void WebHost::listen() {
    if (listening_) return;
    listening_ = true;
    emscripten_set_mousedown_callback(canvas_selector, this, true, on_mouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, on_mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, on_mouse);
    emscripten_set_keydown_callback(canvas_selector, this, true, on_key);
    emscripten_set_wheel_callback(canvas_selector, this, true, on_wheel);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, on_resize);
    figed_listen_pointers(this);
}

void WebHost::push(const InputEvent& event) {
    queue_.push_back(event);
    figed_wake();
}

// Stores the figures files when they changed, then hands over the input
// queued.
void WebHost::poll(std::vector<InputEvent>& events) {
    if (figed_storage_changed()) figed_store();
    events.insert(events.end(), queue_.begin(), queue_.end());
    queue_.clear();
}

// Gives the browser its turn until an event comes; at most idle_wait_ms,
// so that the poll after it stores files whose store failed and follows
// the screen's pixel ratio.
bool WebHost::wait(std::optional<std::chrono::milliseconds> limit) {
    if (!queue_.empty()) return true;
    const long cap = limit ? std::min<long>(limit->count(), idle_wait_ms) : idle_wait_ms;
    figed_wait_input(static_cast<int>(cap));
    return !queue_.empty();
}

void WebHost::present(const Raster& raster) {
    const std::span<const uint8_t> pixels = raster.pixels();
    if (!open_ || pixels.size() != frame_.size()) return;
    index_to_rgb(pixels, colours_, frame_.data());
    figed_show_frame(frame_.data(), static_cast<int>(frame_.size() * 4));
}

void WebHost::set_pointer_visible(bool visible) {
    if (visible == pointer_visible_) return;
    pointer_visible_ = visible;
    figed_show_cursor(visible);
}

void WebHost::set_pointer_shape(const PointerShape& shape) {
    if (same_shape(shape, shape_)) return;
    shape_ = shape;
    make_cursor();
}

// The pointer's picture at the screen's scale, so that it keeps its size
// against the screen.
void WebHost::make_cursor() {
    const CursorImage image = cursor_image(shape_, std::min(scale_, largest_cursor_scale));
    figed_set_cursor(image.pixels.data(), image.width, image.height, image.hot_x, image.hot_y);
}

void WebHost::follow_scale() {
    const int scale = figed_fit_canvas();
    if (scale == scale_) return;
    scale_ = scale;
    make_cursor();
}

// The figures files are stored, then the runtime ends: standard output is
// flushed onto the page, which then says that the editor ended.
void WebHost::end_process(int status) {
    restore_mode();
    figed_finish();
    emscripten_force_exit(status);
    std::abort();  // not reached: the forced exit does not come back
}

// Positions come in CSS pixels of the page and are scaled to the canvas's
// device pixels, clamped to the screen.
void WebHost::emit_position(long client_x, long client_y) {
    if (open_) pointer(POINTER_MOVE, figed_pointer_at(client_x, client_y), 0);
}

void WebHost::pointer(int kind, int packed, int16_t button) {
    if (!open_) return;
    const auto x = static_cast<int16_t>(packed >> 16), y = static_cast<int16_t>(packed & 0xFFFF);
    if (x != last_x_ || y != last_y_) {
        last_x_ = x;
        last_y_ = y;
        push({.kind = InputEvent::MOVE, .x = x, .y = y});
    }
    if (kind == POINTER_PRESS)
        push({.kind = InputEvent::PRESS, .button = button, .code = BUTTON_TOUCH});
    if (kind == POINTER_RELEASE)
        push({.kind = InputEvent::RELEASE, .button = button, .code = BUTTON_TOUCH});
    if (kind == POINTER_WHEEL && button != 0) push({.kind = InputEvent::WHEEL, .y = button});
}

EM_BOOL WebHost::mouse(int type, const EmscriptenMouseEvent& event) {
    const int16_t code = button_code(event.button);
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            emit_position(event.clientX, event.clientY);
            return false;
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (code == 0 || !open_) return false;
            figed_focus_canvas();
            emit_position(event.clientX, event.clientY);
            held_ = static_cast<int16_t>(held_ | code);
            push({.kind = InputEvent::PRESS,
                  .button = code,
                  .code = event.shiftKey ? PRESS_SHIFT : int16_t{0}});
            return true;  // no text selection, no drag of the canvas image
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if ((held_ & code) == 0) return false;  // pressed elsewhere in the page
            emit_position(event.clientX, event.clientY);
            held_ = static_cast<int16_t>(held_ & ~code);
            push({.kind = InputEvent::RELEASE, .button = code});
            return true;
        default:
            return false;
    }
}

// Printable characters come from KeyboardEvent.key, which follows the
// user's keyboard layout; Ctrl and Meta combinations other than the undo
// keys stay the browser's, except Ctrl with Alt, which is AltGr on many
// layouts.
EM_BOOL WebHost::key(const EmscriptenKeyboardEvent& event) {
    if (!open_) return false;
    if (const int16_t control = control_key_of(event)) {
        push({.kind = InputEvent::KEY, .code = control});
        return true;
    }
    if (const int16_t scan = alt_letter_of(event)) {
        push({.kind = InputEvent::KEY, .code = 0});
        push({.kind = InputEvent::KEY, .code = scan});
        return true;
    }
    const std::string_view name = event.key;
    const bool browser_shortcut = event.metaKey || (event.ctrlKey && !event.altKey);
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (browser_shortcut || c < 32 || c > 126) return false;
        push({.kind = InputEvent::KEY, .code = c});
        return true;
    }
    // Tab and Shift+Tab stay the browser's: they move the focus from the
    // screen to the page's controls and back (prompts take no Tab).
    if (name == "Tab") return false;
    const KeyCode* found = find_key(name);
    if (!found || event.metaKey || event.ctrlKey || event.altKey) return false;
    if (found->extended) push({.kind = InputEvent::KEY, .code = 0});
    const bool shifted = is_arrow_scan(found->code) && event.shiftKey;
    push({.kind = InputEvent::KEY,
          .code = static_cast<int16_t>(shifted ? found->code + SHIFTED_SCAN : found->code)});
    return true;
}

EM_BOOL WebHost::on_mouse(int type, const EmscriptenMouseEvent* event, void* host) {
    return static_cast<WebHost*>(host)->mouse(type, *event);
}

// The wheel over the canvas, in clicks as a desktop mouse gives them: a
// touchpad's many small steps add up to one (100 pixels, or 3 lines, a
// click). Away from the user and right are positive; the page does not
// scroll.
EM_BOOL WebHost::wheel(const EmscriptenWheelEvent& event) {
    if (!open_) return false;
    const double per_click = event.deltaMode == DOM_DELTA_PIXEL  ? 100.0
                             : event.deltaMode == DOM_DELTA_LINE ? 3.0
                                                                 : 1.0;
    wheel_x_ += event.deltaX / per_click;
    wheel_y_ -= event.deltaY / per_click;
    const auto x = static_cast<int16_t>(std::trunc(wheel_x_));
    const auto y = static_cast<int16_t>(std::trunc(wheel_y_));
    wheel_x_ -= x;
    wheel_y_ -= y;
    emit_position(event.mouse.clientX, event.mouse.clientY);
    if (x != 0 || y != 0)
        push({.kind = InputEvent::WHEEL,
              .x = x,
              .y = y,
              .button = event.mouse.shiftKey ? PRESS_SHIFT : int16_t{0}});
    return true;
}

EM_BOOL WebHost::on_wheel(int, const EmscriptenWheelEvent* event, void* host) {
    return static_cast<WebHost*>(host)->wheel(*event);
}

EM_BOOL WebHost::on_key(int, const EmscriptenKeyboardEvent* event, void* host) {
    return static_cast<WebHost*>(host)->key(*event);
}

EM_BOOL WebHost::on_resize(int, const EmscriptenUiEvent*, void* host) {
    if (static_cast<WebHost*>(host)->open_) static_cast<WebHost*>(host)->follow_scale();
    return false;
}

}  // namespace

std::unique_ptr<Host> make_web_host() { return std::make_unique<WebHost>(); }

// Called by web/input.js with the host it was given when the host began to
// listen.
extern "C" EMSCRIPTEN_KEEPALIVE void figed_pointer_input(void* host, int kind, int packed,
                                                         int button) {
    static_cast<WebHost*>(host)->pointer(kind, packed, static_cast<int16_t>(button));
}

extern "C" EMSCRIPTEN_KEEPALIVE void figed_key_input(void* host, int code) {
    static_cast<WebHost*>(host)->key_code(static_cast<int16_t>(code));
}

// A finger's reach in screen pixels, from the screen's size on the page;
// held to a size a pick's probe handles.
extern "C" EMSCRIPTEN_KEEPALIVE void figed_touch_reach(int pixels) {
    machine().mouse.set_touch_reach(static_cast<int16_t>(std::clamp(pixels, 0, 32)));
}

}  // namespace dev

// The advisory lock of a file is a Web Lock named after the file's path
// (web/host_support.js), so that it holds between the page's tabs and is
// given back when a tab closes; the editor's recovery file uses it to tell
// a running tab's file from a closed tab's.
extern "C" int flock(int fd, int operation) {
    if (figed_flock(fd, operation) == 0) return 0;
    errno = EWOULDBLOCK;
    return -1;
}

// A sync stores what changed in the folder in the browser's storage and
// fails when that fails, so that a save whose store fails is not taken for
// a saved one. (The runtime's own fsync would tell no failure.)
extern "C" int fsync(int fd) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (figed_sync() == 0) return 0;
    errno = EIO;
    return -1;
}

extern "C" int fdatasync(int fd) { return fsync(fd); }

// The desktop host: an SDL2 window showing the framebuffer at a whole-number
// scale, SDL's mouse and keyboard events turned into driver and keyboard
// events.
#include "sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control_key.h"
#include "cursor_image.h"
#include "device.h"
#include "frame_convert.h"
#include "start_environment.h"

namespace dev {

namespace {

template <auto Destroy>
struct SdlDeleter {
    template <class T>
    void operator()(T* object) const {
        Destroy(object);
    }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter<SDL_DestroyWindow>>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter<SDL_DestroyRenderer>>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter<SDL_DestroyTexture>>;
using CursorPtr = std::unique_ptr<SDL_Cursor, SdlDeleter<SDL_FreeCursor>>;

// Room the window manager's frame and title bar take around the window.
constexpr int decoration_width = 16;
constexpr int decoration_height = 64;

// SDL falls back to drivers that draw nowhere when no display can be had;
// they count as a display only when the user asked for them.
bool has_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const std::string_view name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    return chosen && *chosen;
}

// The connection to the X server is lost (the server ended, a forwarded
// display dropped). No X request can be made any more, and Xlib's own
// handler would end the process through exit(), whose destructors then wait
// for ever on the dead connection. So the process ends here, without them.
[[noreturn]] int note_display_gone(Display*) { end_without_display(); }

// Only video and its events start (no audio, no joysticks, no sensors), in
// an environment that launches no session bus and lets Xlib cache its
// compose table (start_environment.h).
// The screen saver is left to the desktop: the editor does not keep the
// screen awake. SIGINT and SIGTERM keep their default action, ending the
// editor at once: SDL would turn them into a close request, which waits
// while there is unsaved work (that work stays in the recovery file).
bool init_video() {
    keep_from_launching_a_session_bus();
    use_compose_cache();
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    if (!has_display()) {
        SDL_Quit();
        return false;
    }
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11")
        XSetIOErrorHandler(note_display_gone);
    return true;
}

// The largest whole-number scale at which the screen fits the desktop.
int window_scale(int width, int height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const int scale =
        std::min((usable.w - decoration_width) / width, (usable.h - decoration_height) / height);
    return std::max(scale, 1);
}

int16_t button_code(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        default:
            return 0;
    }
}

// Keys that have no text event: a control character, or 0 and a PC scan
// code (extended).
struct KeyCode {
    SDL_Scancode scancode;
    int16_t code;
    bool extended;
};

constexpr std::array<KeyCode, 25> key_codes = {{
    {SDL_SCANCODE_RETURN, 13, false},   {SDL_SCANCODE_KP_ENTER, 13, false},
    {SDL_SCANCODE_BACKSPACE, 8, false}, {SDL_SCANCODE_TAB, 9, false},
    {SDL_SCANCODE_ESCAPE, 27, false},   {SDL_SCANCODE_F1, 59, true},
    {SDL_SCANCODE_F2, 60, true},        {SDL_SCANCODE_F3, 61, true},
    {SDL_SCANCODE_F4, 62, true},        {SDL_SCANCODE_F5, 63, true},
    {SDL_SCANCODE_F6, 64, true},        {SDL_SCANCODE_F7, 65, true},
    {SDL_SCANCODE_F8, 66, true},        {SDL_SCANCODE_F9, 67, true},
    {SDL_SCANCODE_F10, 68, true},       {SDL_SCANCODE_HOME, 71, true},
    {SDL_SCANCODE_UP, 72, true},        {SDL_SCANCODE_PAGEUP, 73, true},
    {SDL_SCANCODE_LEFT, 75, true},      {SDL_SCANCODE_RIGHT, 77, true},
    {SDL_SCANCODE_END, 79, true},       {SDL_SCANCODE_DOWN, 80, true},
    {SDL_SCANCODE_PAGEDOWN, 81, true},  {SDL_SCANCODE_INSERT, 82, true},
    {SDL_SCANCODE_DELETE, 83, true},
}};

// Alt (without Ctrl, which with Alt is AltGr) and a letter: the letter's
// scan code, 0 for another key.
int16_t alt_letter_of(const SDL_Keysym& key) {
    if (!(key.mod & KMOD_ALT) || (key.mod & KMOD_CTRL)) return 0;
    if (key.sym < SDLK_a || key.sym > SDLK_z) return 0;
    return alt_letter_scan(static_cast<char>(key.sym));
}

// The editor's Ctrl+letter keys, by the key's letter (SDL's key codes of
// letters are the letters).
int16_t control_key_of(const SDL_Keysym& key) {
    if (!(key.mod & KMOD_CTRL) || (key.mod & KMOD_ALT)) return 0;
    if (key.sym < SDLK_a || key.sym > SDLK_z) return 0;
    return control_key(static_cast<char>(key.sym), (key.mod & KMOD_SHIFT) != 0);
}

const KeyCode* find_key(SDL_Scancode scancode) {
    const auto* found = std::find_if(key_codes.begin(), key_codes.end(),
                                     [&](const KeyCode& key) { return key.scancode == scancode; });
    return found == key_codes.end() ? nullptr : found;
}

// A colour cursor from the shape drawn at the scale; null when SDL cannot
// make one.
SDL_Cursor* make_cursor(const PointerShape& shape, int scale) {
    CursorImage image = cursor_image(shape, scale);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                           image.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image.hot_x, image.hot_y);
    SDL_FreeSurface(surface);
    return cursor;
}

// A window destroyed under the program (by another client, such as
// `xdotool windowclose`) is seen two ways: the server's DestroyNotify for it,
// and the errors of requests SDL still makes on it. Xlib's default error
// handler would print those and end the process; this one only notes them.
// Xlib calls it without a context, hence the one flag of this file.
bool x_window_gone = false;

int note_x_error(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) x_window_gone = true;
    return 0;
}

// The X window of an SDL window; 0 when SDL does not run on X.
Window x_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

bool shows_window_again(uint8_t window_event) {
    switch (window_event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return true;
        default:
            return false;
    }
}

class SdlHost final : public Host {
public:
    ~SdlHost() override { shut_down(); }

    bool set_mode(int16_t mode, VideoConfig& config) override;
    void restore_mode() override { close_window(); }
    void poll(std::vector<InputEvent>& events) override;
    bool wait(std::optional<std::chrono::milliseconds> limit) override;
    void wake() override;
    void present(const Raster& raster) override;
    void set_pointer_visible(bool visible) override;
    void set_pointer_shape(const PointerShape& shape) override;
    // The pointer belongs to the user's desktop: it is never warped.
    void set_pointer_position(int16_t, int16_t) override {}
    void set_title(const char* title) override;
    [[noreturn]] void end_process(int status) override;

private:
    enum class Video { untried, ready, unavailable };

    bool start_video();
    bool open_window(int width, int height);
    bool size_screen(int width, int height);
    void close_window();
    void shut_down();
    void show_frame();
    void apply_cursor();
    int screen_scale() const;
    void follow_scale();
    void drain(std::vector<InputEvent>& events);
    void translate(const SDL_Event& event, std::vector<InputEvent>& events);
    void emit_position(int x, int y, std::vector<InputEvent>& events);
    void emit_button(const SDL_MouseButtonEvent& button, std::vector<InputEvent>& events);
    void emit_text(const char* text, std::vector<InputEvent>& events);
    void emit_key(const SDL_Keysym& key, std::vector<InputEvent>& events);

    Video video_ = Video::untried;
    Window x_window_ = 0;     // the window's X id, when SDL runs on X
    bool lost_told_ = false;  // the window's loss was passed on
    WindowPtr window_;
    RendererPtr renderer_;
    TexturePtr texture_;
    CursorPtr cursor_;
    int width_ = 0, height_ = 0;
    ColourTable colours_{};
    std::vector<uint32_t> frame_;  // the last frame shown, for re-presenting
    int16_t last_x_ = -1, last_y_ = -1;
    bool pointer_visible_ = false;
    std::optional<PointerShape> shape_;
    int cursor_scale_ = 0;  // the scale the cursor was made for
    std::string title_ = "FIGURES EDITOR";
    // SDL's queue is running and takes wake-ups (read from other threads).
    std::atomic<bool> events_ready_ = false;
    // The text event that follows an Alt+letter key (its letter) is not
    // typed: the key arrived as Alt's code.
    char alt_text_ = 0;
};

bool SdlHost::start_video() {
    if (video_ == Video::untried) {
        video_ = init_video() ? Video::ready : Video::unavailable;
        events_ready_ = video_ == Video::ready;
        if (video_ == Video::ready) {
            apply_cursor();
            SDL_ShowCursor(pointer_visible_ ? SDL_ENABLE : SDL_DISABLE);
        }
    }
    return video_ == Video::ready;
}

bool SdlHost::set_mode(int16_t mode, VideoConfig& config) {
    if (config.width <= 0 || config.height <= 0 || !start_video()) return false;
    if (!window_ && !open_window(config.width, config.height)) return false;
    const bool same_size = texture_ && config.width == width_ && config.height == height_;
    if (!same_size && !size_screen(config.width, config.height)) {
        close_window();
        return false;
    }
    colours_ = colour_table(mode);
    return true;
}

bool SdlHost::open_window(int width, int height) {
    const int scale = window_scale(width, height);
    window_.reset(SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width * scale, height * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window_) return false;
    x_window_ = x_window_of(window_.get());
    if (x_window_ != 0) {
        XSetErrorHandler(note_x_error);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    // The frames are small and change only on input: SDL's software renderer
    // shows them for a fraction of the processor time that an OpenGL
    // renderer costs where OpenGL itself runs in software (no GPU, remote
    // and virtual displays). SDL_RENDER_DRIVER in the environment still wins.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (!renderer_) {
        close_window();
        return false;
    }
    SDL_StartTextInput();
    return true;
}

// Logical size, texture and frame for a screen of this size; the window
// keeps the size the user gave it.
bool SdlHost::size_screen(int width, int height) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!texture_) return false;
    SDL_RenderSetLogicalSize(renderer_.get(), width, height);
    SDL_RenderSetIntegerScale(renderer_.get(), SDL_TRUE);
    SDL_SetWindowMinimumSize(window_.get(), width, height);
    width_ = width;
    height_ = height;
    frame_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);
    last_x_ = last_y_ = -1;
    show_frame();
    follow_scale();
    return true;
}

void SdlHost::close_window() {
    if (window_) SDL_StopTextInput();
    texture_.reset();
    renderer_.reset();
    window_.reset();
    width_ = height_ = 0;
    frame_.clear();
}

void SdlHost::shut_down() {
    close_window();
    cursor_.reset();
    events_ready_ = false;
    if (video_ == Video::ready) SDL_Quit();
    video_ = Video::untried;
}

// SDL wakes its own waits by sending an X event to the window over a second
// connection; the server may take that request after the window is gone and
// answer it with an error, which Xlib reports when SDL_Quit closes that
// connection by ending the process from inside the exit path (a crash). So the
// way out closes the window and leaves the rest to the end of the process.
void SdlHost::end_process(int status) {
    close_window();
    std::fflush(nullptr);
    std::_Exit(status);
}

void SdlHost::present(const Raster& raster) {
    const std::span<const uint8_t> pixels = raster.pixels();
    if (!texture_ || pixels.size() != frame_.size()) return;
    index_to_rgb(pixels, colours_, frame_.data());
    show_frame();
}

void SdlHost::show_frame() {
    if (!texture_) return;
    SDL_Renderer* renderer = renderer_.get();
    SDL_UpdateTexture(texture_.get(), nullptr, frame_.data(), width_ * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture_.get(), nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

void SdlHost::set_title(const char* title) {
    title_ = title;
    if (window_) SDL_SetWindowTitle(window_.get(), title);
}

void SdlHost::set_pointer_visible(bool visible) {
    pointer_visible_ = visible;
    if (video_ == Video::ready) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::set_pointer_shape(const PointerShape& shape) {
    if (shape_ && same_shape(*shape_, shape)) return;
    shape_ = shape;
    if (video_ == Video::ready) apply_cursor();
}

void SdlHost::apply_cursor() {
    if (!shape_) return;
    const int scale = screen_scale();
    SDL_Cursor* cursor = make_cursor(*shape_, scale);
    if (!cursor) return;
    SDL_SetCursor(cursor);
    cursor_.reset(cursor);  // frees the previous cursor, no longer in use
    cursor_scale_ = scale;
}

// The whole-number scale at which the window shows the screen (what
// SDL_RenderSetIntegerScale draws at), 1 before there is a screen.
int SdlHost::screen_scale() const {
    if (!window_ || width_ <= 0 || height_ <= 0) return 1;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    return std::max(1, std::min(w / width_, h / height_));
}

// The pointer grows and shrinks with the screen.
void SdlHost::follow_scale() {
    if (video_ == Video::ready && screen_scale() != cursor_scale_) apply_cursor();
}

// Takes what is queued.
void SdlHost::poll(std::vector<InputEvent>& events) {
    if (video_ != Video::ready) return;
    drain(events);
    if (x_window_gone && !lost_told_) {
        lost_told_ = true;
        events.push_back({.kind = InputEvent::LOST});
    }
}

// SDL's wait, given no event to fill, leaves the event it woke for in the
// queue for the next poll. On X it sleeps in the connection's select: no
// wake-up until the server sends something or wake() pushes an event.
bool SdlHost::wait(std::optional<std::chrono::milliseconds> limit) {
    if (video_ != Video::ready) return false;
    if (!limit) return SDL_WaitEvent(nullptr) == 1;
    return SDL_WaitEventTimeout(nullptr, static_cast<int>(limit->count())) == 1;
}

// SDL_PushEvent may be called from any thread; the event itself is
// ignored by translate.
void SdlHost::wake() {
    if (!events_ready_) return;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

void SdlHost::drain(std::vector<InputEvent>& events) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) translate(event, events);
}

void SdlHost::translate(const SDL_Event& event, std::vector<InputEvent>& events) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            emit_position(event.motion.x, event.motion.y, events);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            emit_button(event.button, events);
            break;
        case SDL_MOUSEWHEEL: {
            const int flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
            events.push_back({.kind = InputEvent::WHEEL,
                              .x = static_cast<int16_t>(flip * event.wheel.x),
                              .y = static_cast<int16_t>(flip * event.wheel.y),
                              .button = shift ? PRESS_SHIFT : int16_t{0}});
            break;
        }
        case SDL_TEXTINPUT:
            emit_text(event.text.text, events);
            break;
        case SDL_KEYDOWN:
            emit_key(event.key.keysym, events);
            break;
        case SDL_WINDOWEVENT:
            if (shows_window_again(event.window.event)) show_frame();
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) follow_scale();
            break;
        case SDL_QUIT:
            events.push_back({.kind = InputEvent::QUIT});
            break;
        case SDL_SYSWMEVENT: {
            const XEvent& x = event.syswm.msg->msg.x11.event;
            if (x.type == DestroyNotify && x.xdestroywindow.window == x_window_)
                x_window_gone = true;
            break;
        }
        default:
            break;
    }
}

// Positions arrive in logical (device) pixels, outside the screen in the
// borders; they are clamped to it.
void SdlHost::emit_position(int x, int y, std::vector<InputEvent>& events) {
    if (width_ <= 0 || height_ <= 0) return;
    const auto px = static_cast<int16_t>(std::clamp(x, 0, width_ - 1));
    const auto py = static_cast<int16_t>(std::clamp(y, 0, height_ - 1));
    if (px == last_x_ && py == last_y_) return;
    last_x_ = px;
    last_y_ = py;
    events.push_back({.kind = InputEvent::MOVE, .x = px, .y = py});
}

void SdlHost::emit_button(const SDL_MouseButtonEvent& button, std::vector<InputEvent>& events) {
    const int16_t code = button_code(button.button);
    if (code == 0) return;
    emit_position(button.x, button.y, events);
    const bool press = button.type == SDL_MOUSEBUTTONDOWN;
    const int16_t shift = press && (SDL_GetModState() & KMOD_SHIFT) ? PRESS_SHIFT : int16_t{0};
    events.push_back(
        {.kind = press ? InputEvent::PRESS : InputEvent::RELEASE, .button = code, .code = shift});
}

void SdlHost::emit_text(const char* text, std::vector<InputEvent>& events) {
    const char alt_letter = std::exchange(alt_text_, char{0});
    if (alt_letter != 0 && (text[0] | 0x20) == alt_letter && text[1] == 0) return;
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 32 && byte <= 126) events.push_back({.kind = InputEvent::KEY, .code = byte});
    }
}

void SdlHost::emit_key(const SDL_Keysym& keysym, std::vector<InputEvent>& events) {
    alt_text_ = 0;  // a text event follows its own key at once
    if (const int16_t scan = alt_letter_of(keysym); scan != 0) {
        alt_text_ = static_cast<char>(keysym.sym);
        events.push_back({.kind = InputEvent::KEY, .code = 0});
        events.push_back({.kind = InputEvent::KEY, .code = scan});
        return;
    }
    if (const int16_t code = control_key_of(keysym); code != 0) {
        events.push_back({.kind = InputEvent::KEY, .code = code});
        return;
    }
    const KeyCode* key = find_key(keysym.scancode);
    if (!key) return;
    if (key->extended) events.push_back({.kind = InputEvent::KEY, .code = 0});
    const bool shifted = is_arrow_scan(key->code) && (keysym.mod & KMOD_SHIFT);
    events.push_back(
        {.kind = InputEvent::KEY,
         .code = static_cast<int16_t>(shifted ? key->code + SHIFTED_SCAN : key->code)});
}

}  // namespace

std::unique_ptr<Host> make_sdl_host() { return std::make_unique<SdlHost>(); }

}  // namespace dev

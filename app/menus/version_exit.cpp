// VERSION shows the banner until a key or a click; EXIT ends the program
// once "Confirm" is chosen (with unsaved work, once chosen again after the
// warning).
#include "device.h"
#include "editor.h"

const char version_banner[] =
    "\n"
    "       ZORVIK (ver 0)\n"
    "\n"
    "     Figures Editor project\n"
    "      Line figures drawn with the mouse\n"
    "     Built on its own window library";

namespace {

constexpr int16_t BANNER_WINDOW = PROMPT_WINDOW;
constexpr int16_t CONFIRM = 801;

}  // namespace

int16_t version_command() {
    c_setcol(BANNER_WINDOW, TWIN_FILL, 0);
    c_setcol(BANNER_WINDOW, TWIN_TEXT, 4);
    c_write(BANNER_WINDOW, version_banner);
    c_wait_any_key();
    c_setcol(BANNER_WINDOW, TWIN_FILL, 9);
    c_setcol(BANNER_WINDOW, TWIN_TEXT, 15);
    return 1;
}

void confirmed_exit() {
    if (!may_discard_unsaved(Discarding::exit)) return;
    c_close_screen();
    dev::end_process(1);
}

int16_t exit_command() {
    if (c_menu(exit_menu) == CONFIRM) confirmed_exit();
    return 1;
}

// The application's turn while the library waits for the pointer: the menu
// bar's wait and a picker's wait for the press that begins a pick call the
// hook at every poll, so keys and changes are seen as they come. The hook
// runs between two polls of the host, which already sleep on its event
// queue: an idle editor spends no more time for it.
#include "winlib.h"

WaitHook wait_hook = nullptr;

void c_run_wait_hook() {
    if (wait_hook != nullptr) wait_hook();
}

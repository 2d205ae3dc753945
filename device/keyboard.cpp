// The keyboard queue, filled by the event pump.
#include "device.h"

namespace dev {

bool Keyboard::key_waiting() {
    if (queue_.empty()) pump();
    return !queue_.empty();
}

// A wait for a key tells the host, which may show an on-screen keyboard.
int16_t Keyboard::read_key() {
    if (queue_.empty()) {
        Host* host = machine().host.get();
        if (host) host->want_text(true);
        while (queue_.empty()) pump();
        if (host) host->want_text(false);
    }
    const int16_t code = queue_.front();
    queue_.pop_front();
    return code;
}

}  // namespace dev

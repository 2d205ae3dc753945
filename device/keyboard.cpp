// The keyboard queue, filled by the event pump.
#include "device.h"

namespace dev {

bool Keyboard::key_waiting() {
    if (queue_.empty()) pump();
    return !queue_.empty();
}

int16_t Keyboard::read_key() {
    while (queue_.empty()) pump();
    const int16_t code = queue_.front();
    queue_.pop_front();
    return code;
}

}  // namespace dev

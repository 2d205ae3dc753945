// The editor's Ctrl+letter keys.
#include "control_key.h"

#include <array>

#include "ascii_case.h"
#include "host.h"

namespace dev {

namespace {

struct ControlKey {
    char letter;
    int16_t code;
    int16_t with_shift;
};

constexpr std::array<ControlKey, 6> control_keys{{
    {'a', control_code('a'), control_code('a')},
    {'z', KEY_UNDO, KEY_REDO},
    {'y', KEY_REDO, KEY_REDO},
    {'d', control_code('d'), control_code('d')},
    {'c', control_code('c'), control_code('c')},
    {'v', control_code('v'), control_code('v')},
}};

}  // namespace

int16_t control_key(char letter, bool shift) {
    const char lower = ascii::to_lower(letter);
    for (const ControlKey& key : control_keys)
        if (key.letter == lower) return shift ? key.with_shift : key.code;
    return 0;
}

}  // namespace dev

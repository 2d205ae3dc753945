// The editor's Ctrl+letter keys.
#include "control_key.h"

#include <array>
#include <string_view>

#include "ascii_case.h"
#include "host.h"

namespace dev {

namespace {

// Maps letters to the codes of the editor's Ctrl keys and, separately, letters to and from PC scan
// codes. control_key searches a small table; the two Alt functions read one string in opposite
// directions, so they stay inverse to each other. All three return 0 for what they do not know.
struct ControlKey {
    char letter;
    int16_t code;
    int16_t with_shift;
};

// Letters stand here in lower case, because control_key lowers its argument before comparing.
constexpr std::array<ControlKey, 11> control_keys{{
    {'a', control_code('a'), control_code('a')},
    {'z', KEY_UNDO, KEY_REDO},
    {'y', KEY_REDO, KEY_REDO},
    {'d', control_code('d'), control_code('d')},
    {'c', control_code('c'), control_code('c')},
    {'v', control_code('v'), control_code('v')},
    {'s', control_code('s'), KEY_SAVE_AS},
    {'o', control_code('o'), control_code('o')},
    {'n', control_code('n'), control_code('n')},
    {'q', control_code('q'), control_code('q')},
    {'e', control_code('e'), control_code('e')},
}};

// The letters in the order of their PC scan codes, from Q (16); a blank
// stands for a code that is no letter's.
constexpr std::string_view letters_by_scan = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";
constexpr int16_t FIRST_LETTER_SCAN = 16;

}  // namespace

int16_t control_key(char letter, bool shift) {
    const char lower = ascii::to_lower(letter);
    for (const ControlKey& key : control_keys)
        if (key.letter == lower) return shift ? key.with_shift : key.code;
    return 0;
}

int16_t alt_letter_scan(char letter) {
    const char upper = ascii::to_upper(letter);
    if (upper < 'A' || upper > 'Z') return 0;
    return static_cast<int16_t>(FIRST_LETTER_SCAN + letters_by_scan.find(upper));
}

char letter_of_alt_scan(int16_t scan) {
    const int at = scan - FIRST_LETTER_SCAN;
    if (at < 0 || at >= static_cast<int>(letters_by_scan.size())) return 0;
    const char letter = letters_by_scan[static_cast<size_t>(at)];
    // Scan 26 gives index 10, a blank, and so 0.
    return letter == ' ' ? char{0} : letter;
}

}  // namespace dev

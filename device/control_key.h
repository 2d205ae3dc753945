// The Ctrl+letter keys the editor takes, one rule for every host: Ctrl+A
// selects every element, Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo,
// Ctrl+D, Ctrl+C and Ctrl+V copy, each arriving as its control code.
// Hosts look keys up by the letter the user's layout gives, so they sit
// where that layout puts them.
#pragma once

#include <cstdint>

namespace dev {

// The code of Ctrl (without Alt) and a letter of either case, with or
// without Shift; 0 for a letter the editor does not take, which stays the
// host's (a browser keeps its own shortcuts).
int16_t control_key(char letter, bool shift);

}  // namespace dev

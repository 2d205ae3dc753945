// The Ctrl+letter keys the editor takes, one rule for every host: Ctrl+A
// selects every element, Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo,
// Ctrl+D, Ctrl+C and Ctrl+V copy, Ctrl+S saves (Ctrl+Shift+S saves as),
// Ctrl+O opens a figures file, Ctrl+N starts a new figure, Ctrl+Q ends,
// Ctrl+E writes a picture, each arriving as its control code (Ctrl+Shift+S
// as KEY_SAVE_AS). Hosts look keys up by the letter the user's layout
// gives, so they sit where that layout puts them.
#pragma once

#include <cstdint>

namespace dev {

// The code of Ctrl (without Alt) and a letter of either case, with or
// without Shift; 0 for a letter the editor does not take, which stays the
// host's (a browser keeps its own shortcuts).
int16_t control_key(char letter, bool shift);

// Alt with a letter arrives as 0 and the letter's PC scan code (Alt+I 23,
// Alt+F 33): the scan code of a letter of either case, 0 for another
// character; and back, 0 for a code that is no letter's.
int16_t alt_letter_scan(char letter);
char letter_of_alt_scan(int16_t scan);

}  // namespace dev

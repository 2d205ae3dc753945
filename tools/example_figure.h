// The figure the README shows: a house drawn with every kind of element,
// stored in a figures file and shown in the editor as FIGURES, edit shows it.
#pragma once

namespace pictures {

inline constexpr char EXAMPLE_FILE[] = "house.fig";
inline constexpr char EXAMPLE_FIGURE[] = "HOUSE";

// With a scripted host installed and the editor state as at program start:
// starts the editor on EXAMPLE_FILE in the current folder (the file is made
// anew), stores the figure there, loads and redraws it as the edit command
// does, and lets the menu loop write the status line and the menu bar. The
// screen then shows what the user sees. Throws std::runtime_error when the
// figure cannot be stored or loaded, and dev::ScriptExhausted when the
// editor shows an error (which waits for a key).
void show_example_figure();

}  // namespace pictures

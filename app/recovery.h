// The recovery file of this editor, in the user's state folder.
#pragma once

#include <filesystem>

// Takes this editor's recovery file in the folder (created when missing).
// The file of an editor that is gone is loaded as the current figure and
// drawn (true), or put aside and reported when damaged. Failures are
// reported; without a folder no recovery file is kept.
bool open_recovery(const std::filesystem::path& folder);
// Tells in a notice what open_recovery brought back, if anything.
void report_recovered();
// Writes the current figure and its figures file into the recovery file.
void write_recovery();
// Removes the recovery file: nothing unsaved is left.
void remove_recovery();
// Removes the recovery file and gives up its lock; the end of the editor.
void close_recovery();
// Gives up the lock and leaves the file, as a process that was killed.
void abandon_recovery();
// Where this editor's recovery file is; empty when none is kept.
std::filesystem::path recovery_file_path();

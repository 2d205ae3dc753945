// The recovery file of this editor, in the user's state folder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "recovery_note.h"
#include "recovery_writer.h"
#include "winlib.h"

// The recovery file this editor keeps, held in the editing session. Its
// end has an order (the writer finishes, then the lock is given up), so it
// is reset only through close_recovery or abandon_recovery.
struct RecoveryState {
    std::filesystem::path folder;  // empty: no recovery file is kept
    std::string id;
    int lock_fd = -1;
    bool write_failed = false;                      // reported once, until a write succeeds again
    std::array<char, ERROR_TEXT_SIZE> recovered{};  // what was recovered, still to be told
    BackgroundFile::Mode mode = BackgroundFile::Mode::Background;
    std::unique_ptr<BackgroundFile> writer;  // the writes of this editor's file
    std::string held_argument;               // a file named at the start, not opened for a recovery
};

// Takes this editor's recovery file in the folder (created when missing).
// The file of an editor that is gone is loaded as the current figure and
// drawn (true), or put aside and reported when damaged. Failures are
// reported; without a folder no recovery file is kept.
bool open_recovery(const std::filesystem::path& folder);
// Tells in a notice what open_recovery brought back, if anything.
void report_recovered();
// True when the folder holds the sound recovery file of an editor that is
// gone: the next open_recovery brings it back.
bool recovery_waiting(const std::filesystem::path& folder);
// A file named at the start that is not opened, because a recovery comes
// first: the recovered-work message says so.
void hold_file_argument(const char* argument);
// Writes the current figure and its figures file into the recovery file;
// the write itself runs off the editor's thread (unless told otherwise).
void write_recovery();
// Tells, once, that the last write that ended failed (at every wait: the
// writer ends the wait when a write ends).
void note_recovery_writes();
// Waits until the recovery file holds what was last handed over.
void finish_recovery_writes();
// Whether the recovery file is written off the editor's thread (the
// default) or before each change returns.
void write_recovery_in_background(bool background);
// Removes the recovery file: nothing unsaved is left.
void remove_recovery();
// Removes the recovery file and gives up its lock; the end of the editor.
void close_recovery();
// Gives up the lock and leaves the file, as a process that was killed;
// the state is then a start's, with the write mode kept.
void abandon_recovery();
// Where this editor's recovery file is; empty when none is kept.
std::filesystem::path recovery_file_path();

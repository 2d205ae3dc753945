// A change to a figures file made whole or not at all, with a rollback
// journal beside the file: what undoes the change is written to the side
// file and synced, then the change is written in place and synced, and the
// side file is made invalid last (its first bytes zeroed and synced; it is
// kept for the next change, which then needs no folder sync; in the
// browser, whose storage lists every file, it is removed instead). A program
// that finds a valid side file (the change was cut short by a kill, a full
// disk or a power cut) puts the old bytes back before it reads or writes.
//
// The side file belongs to the file, not to a name: it is named after the
// file a symbolic link leads to (real.fig-journal for a link plan.fig to
// real.fig), it holds the file's device and inode, and a file of several
// hard links is not changed in place at all (a reader through another name
// would never find its side file). Its layout is described in journal.cpp,
// where it is written.
//
// An interrupted change is undone only when the side file is whole, the
// file is still the one it was written for, and every journaled byte holds
// its old value or its new one; the file is cut back only by the bytes the
// change itself added, never when it has grown past the change's end since.
//
// The side file is created exclusively, never through a link, with the
// figures file's own mode and group, so that whoever may read the figures
// file may read it; one its writer cannot give that group (the writer is
// not of it) is removed once the change is done instead of kept. A kept
// side file of another user (in a folder shared by several) serves when
// this user may write it. One that is not a regular file, or that cannot be
// read, makes readers refuse the figures file (Pending::Refused).
//
// Every function here but settle_interrupted_change (which takes it)
// expects the caller to hold the file's change lock (flock's exclusive
// lock, taken through figfile::Change, or lock_within), so that two
// programs never change (or undo) one file at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "journal_calls.h"

namespace figfile {

// New bytes for the file at offset (which may lie past its end).
struct Patch {
    int64_t offset = 0;
    std::vector<char> bytes;
};

// The side file of the file at path: beside the file a symbolic link at
// path leads to, with "-journal" after its name.
std::string journal_path(const std::string& path);

// Writes the patches, in order, as one change of the file at path through
// its stream: true once the change and the removal of the side file are on
// the disk. On false the old bytes are back (or, when even that failed, the
// side file stays for the next opener to put them back).
bool write_change(FILE* file, const std::string& path, std::span<const Patch> patches);

// What becomes of the side file once a change is on the disk.
enum class Keeping {
    Invalidated,  // kept, its first bytes zeroed and synced (the desktop's)
    Removed,      // removed, and the folder synced (the browser's)
};

// write_change through the given calls, keeping the side file as told.
bool write_change(FILE* file, const std::string& path, std::span<const Patch> patches,
                  JournalCalls& calls, Keeping keeping = Keeping::Invalidated);

// Why the stream's file may not be changed in place ("has 2 hard links,
// ..."), or an empty string when it may.
std::string in_place_refusal(FILE* file);

// Why no change of the file at path through its stream can be made safe
// here, or an empty string when it can: its side file can neither be
// reused nor made ("the folder /srv/plans cannot be written"), or it
// belongs to another user and the folder's sticky bit keeps this user from
// removing it ("plan.fig-journal is user ann's, which this user may
// neither reuse nor, in a folder with the sticky bit, remove").
std::string side_file_refusal(FILE* file, const std::string& path);

enum class Pending {
    None,        // no side file, or one never completed (removed when possible)
    Undone,      // an interrupted change was undone
    CannotUndo,  // a complete side file whose change could not be undone here
    Refused,     // a side file that is not a regular file, or cannot be read
    Busy,        // another program held the change lock for all of the wait
};

// Why the side file of the file at path makes readers refuse the file
// ("plan.fig-journal is a symbolic link, not a side file of a save"), for
// Pending::Refused.
std::string side_file_problem(const std::string& path);

// Undoes an interrupted change of the file at path through its stream (one
// that may be written).
Pending undo_interrupted_change(FILE* file, const std::string& path);

// True when the side file of the file at path holds a whole change not
// yet ended (one cut short); false for none, an ended or a torn one.
bool change_pending(const std::string& path);

// How long a program waits for another program's change to end.
constexpr std::chrono::milliseconds LOCK_WAIT{10000};

// Told, before each pause of a wait for the lock, that another program
// holds it (the editor and figtool say so: "waiting for another program to
// finish changing plan.fig").
using Waiting = std::function<void()>;

// Takes flock's exclusive lock on fd, trying until the wait has passed;
// false with errno EWOULDBLOCK when it was held all that time. Programs
// waiting for the lock take it in turn: one that ends a change and starts
// the next at once comes after those that waited meanwhile.
bool lock_within(int fd, std::chrono::milliseconds wait, const Waiting& waiting = {});

// For a program about to open the file at path: undoes an interrupted
// change through a stream of its own, taking the lock for at most wait.
// No lock is taken when the side file holds no change (a reader does not
// wait for writers that have nothing to undo). CannotUndo when the file may
// not be written here, Refused for a side file that is not one (a reader
// must not show the mixed bytes in either case), Busy when another program
// held the lock for all of the wait.
Pending settle_interrupted_change(const std::string& path,
                                  std::chrono::milliseconds wait = LOCK_WAIT,
                                  const Waiting& waiting = {});

// FNV-1a, 64 bits.
uint64_t hash_bytes(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ULL);

}  // namespace figfile

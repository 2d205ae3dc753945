// A change to a figures file made whole or not at all, with a rollback
// journal beside the file: what undoes the change is written to the side
// file and synced, then the change is written in place and synced, and the
// side file is removed last. A program that finds the side file (the change
// was cut short by a kill, a full disk or a power cut) puts the old bytes
// back before it reads or writes anything.
//
// The side file is the figures file's path with "-journal" after it
// (plan.fig-journal). Its layout, little-endian:
//
//   8 bytes   "FIGJRNL" and a format byte, 1
//   8 bytes   the size of the figures file before the change
//   4 bytes   the number of ranges
//   per range: 8 bytes offset, 4 bytes length, then the old bytes there
//   8 bytes   FNV-1a hash of every byte before it
//
// Bytes past the old size are not journaled: undoing cuts the file back to
// its old size. A side file that is short, or whose hash or counts do not
// hold, was never complete, so nothing had been written in place yet: it is
// removed and the file is left as it is.
//
// Every function here expects the caller to hold the file's ChangeLock, so
// that two programs never change (or undo) one file at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace figfile {

// New bytes for the file at offset (which may lie past its end).
struct Patch {
    int64_t offset = 0;
    std::vector<char> bytes;
};

std::string journal_path(const std::string& path);

// An exclusive lock (flock) on the stream's file for as long as it lives;
// nothing for a stream without a descriptor.
class ChangeLock {
public:
    explicit ChangeLock(FILE* file);
    ~ChangeLock();
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;

private:
    int fd_ = -1;
};

// Writes the patches, in order, as one change of the file at path through
// its stream: true once the change and the removal of the side file are on
// the disk. On false the old bytes are back (or, when even that failed, the
// side file stays for the next opener to put them back).
bool write_change(FILE* file, const std::string& path, std::span<const Patch> patches);

enum class Pending {
    None,        // no side file, or one never completed (removed when possible)
    Undone,      // an interrupted change was undone
    CannotUndo,  // a complete side file whose change could not be undone here
};

// Undoes an interrupted change of the file at path through its stream (one
// that may be written).
Pending undo_interrupted_change(FILE* file, const std::string& path);

// For a program about to open the file at path: undoes an interrupted
// change through a stream of its own, taking the lock. CannotUndo when the
// file may not be written here (a reader must not show the mixed bytes).
Pending settle_interrupted_change(const std::string& path);

// FNV-1a, 64 bits.
uint64_t hash_bytes(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ULL);

}  // namespace figfile

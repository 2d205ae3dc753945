// What the figures file held at the figure's record when the figure was
// loaded, saved or recovered: the figures file routines take it from the
// editing session, which keeps it.
#pragma once

#include <cstdint>
#include <vector>

#include "figfile.h"

// What the figure's record held (every byte) when the figure was loaded or
// last saved: a save writes over the record, or marks it superseded, only
// while the file still holds exactly that there. With it, the figure's
// content alone (its header but for the count and the live mark, and its
// elements in use), by which its record is found again in a file rewritten
// by another program; the file's state then (its identity, device and
// inode, with its size and change time); and the other live records of its
// name, known while the file's size and change time are as they were then,
// so that a save need not read the whole file to find them: its copies
// (the very name), which its save supersedes, and the figures whose names
// differ from it only in the case of their letters (only another program
// writes such names), which stay live.
struct StoredRecord {
    int32_t offset = -1;  // -1: nothing known
    uint64_t stamp = 0;
    uint64_t content = 0;
    bool copies_known = false;
    std::vector<int64_t> copies;
    std::vector<int64_t> case_variants;
    figfile::FileState state;
};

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
// inode, with its size and change time); and the other live copies of its
// name, known while the file's size and change time are as they were then,
// so that a save need not read the whole file to find them.
struct StoredRecord {
    int32_t offset = -1;  // -1: nothing known
    uint64_t stamp = 0;
    uint64_t content = 0;
    bool copies_known = false;
    std::vector<int64_t> copies;
    figfile::FileState state;
};

// The recovery file's bytes, made and read back: a figures file of two
// records, the figure itself (header with name, scale and origin, then its
// records) and a superseded record named "FIGED RECOVERY", which every
// reader of figures files skips, whose slots hold the editor's note: the
// figure's offset in its figures file, that file's identity (device and
// inode) and a hash of the figure's record there as the work started from
// it, and the file's absolute name. A note of an older editor, with the
// offset and the name only, is read too. Nothing here knows the editor.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "records.h"

// The longest figures file name a note holds (the editor's FILE_NAME_SIZE).
constexpr int NOTE_FILE_NAME_SIZE = PATH_MAX;

// Where the figure's work started: its record in its figures file, as it
// was when the figure was loaded or saved.
struct RecoveryBase {
    int32_t offset = -1;
    uint64_t device = 0, inode = 0, hash = 0;
};

// What a note is made from.
struct RecoveryNote {
    int32_t offset = -1;                                // the figure's record in its file; -1: none
    std::optional<std::pair<uint64_t, uint64_t>> file;  // device and inode of the open file
    uint64_t hash = 0;                                  // of the record at offset
    std::string file_name;                              // empty: no figures file
};

// The figure as a live record, then the note as a superseded one; empty
// when they cannot be made.
std::vector<unsigned char> recovery_bytes(const FIG_HEADER& figure,
                                          std::span<const FIG_DETAIL> details,
                                          const RecoveryNote& note);

// What a whole, sound recovery file holds.
struct Recovered {
    FIG_HEADER header{};
    std::array<FIG_DETAIL, MAX_DETAILS> details{};
    int32_t offset = -1;
    std::optional<RecoveryBase> base;  // absent in the note of an older editor
    std::string file;
};

// The file walked as a figures file: exactly the two records, read whole,
// into out; anything else is damage (false), and nothing of it counts.
bool read_recovery_file(const std::filesystem::path& path, Recovered& out);

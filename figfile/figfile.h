// Reading and writing a figures file: a chain of records, each a FIG_HEADER
// followed by `count` FIG_DETAIL slots, the first at offset 0 and each next
// one where the one before it ends. Plain functions over a stream; no state
// is kept between calls, and nothing is reported: every result says what
// went wrong and where, for the caller to tell its user.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "journal.h"
#include "records.h"
#include "stream.h"

namespace figfile {

constexpr int32_t HEADER_SIZE = sizeof(FIG_HEADER);
constexpr int32_t DETAIL_SIZE = sizeof(FIG_DETAIL);

enum class Read { Ok, End, Error };

// Bytes of a record of count slots.
constexpr int64_t record_size(int16_t count) { return HEADER_SIZE + int64_t{DETAIL_SIZE} * count; }

// Where the record after the one at offset starts, or -1 when its header
// would not move the walk forward (a negative count) or past what an offset
// of the file (signed 32-bit) can hold.
int64_t next_offset(int64_t offset, const FIG_HEADER& header);

// The number of elements in use among stored slots: one more than the index
// of the last slot whose type is greater than 0.
int16_t elements_in_use(std::span<const FIG_DETAIL> slots);

// The allotment of slots for a figure of n elements placed anew: room to grow
// by about a fifth, at most MAX_DETAILS.
int16_t allotment(int16_t n);

enum class Case { Exact, Ignored };

// Names compare exactly, or with the letters A to Z taken without case.
bool same_name(const char* a, const char* b, Case letter_case);

// The one walk of the chain, used by every reader: start(), then next()
// until it returns something other than Record. After Record (and Version),
// header() and offset() describe the record and read_details() may read its
// slots; after BadCount they describe the record whose count stops the walk;
// after End, offset() is where the next header would start.
//
// One policy for what the walk meets, the same for every reader:
// - Record: a header of this version; its count moves the walk on.
// - Version: a header of another version. Nothing from it on is known to be
//   this system's, so loading, placing, listing, renaming and removing stop
//   there; only a checker, which reports everything, goes on (next()
//   follows its count).
// - BadCount: the count cannot move the walk on; every reader stops.
// - ReadError, SeekError: the file cannot be read there; every reader stops
//   and reports it as an error, never as a figure not found.
// - End: the chain ended (a torn header at the end of the file counts as
//   its end; a checker reports it).
//
// A walk reads the file as it is when it starts, in large blocks taken from
// the file itself rather than through the stream's buffer (a stream without
// a descriptor, one in memory, is read through the stream). The stream's
// position is not the walk's: callers place it themselves before they read
// or write.
class Chain {
public:
    enum class Step { Record, Version, End, ReadError, SeekError, BadCount };

    // Bytes read from the file at a time.
    static constexpr size_t BLOCK_SIZE = 1 << 16;

    explicit Chain(FILE* file) : file_(file) {}
    bool start();
    Step next();
    const FIG_HEADER& header() const { return header_; }
    int64_t offset() const { return offset_; }
    // Reads the slots of the current record into out, at most out.size() of
    // them from its first; the number of whole slots read (fewer than asked
    // when the file ends early or fails).
    int read_details(std::span<FIG_DETAIL> out);

private:
    size_t copy(int64_t at, void* out, size_t n);
    bool load(int64_t at);

    FILE* file_;
    FIG_HEADER header_{};
    int64_t offset_ = 0;
    bool started_ = false;
    std::unique_ptr<char[]> block_;  // the bytes of the file from block_start_
    int64_t block_start_ = 0;
    size_t block_bytes_ = 0;
    Step shortfall_ = Step::End;  // what the last short copy met: End, ReadError or SeekError
};

// What a search of the chain found.
enum class Outcome {
    Found,      // offset and header: the figure, or the room (capacity)
    NotFound,   // the chain ended; for room this does not occur
    Version,    // offset and header: a record whose version is not FIG_VERSION
    Duplicate,  // offset and header: a live figure of the name being placed
    BadCount,   // offset and header: a record whose count stops the walk
    ReadError,  // a header read failed (not at the end of the file)
    SeekError,  // a positioning failed
};

struct Search {
    Outcome outcome = Outcome::NotFound;
    int64_t offset = -1;
    FIG_HEADER header{};
    int16_t capacity = 0;
};

// The rule of a search by name: a live record whose count can be followed,
// named name exactly or with the letters A to Z taken without case (as the
// editor's load finds its figures).
bool live_named(const FIG_HEADER& header, const char* name, Case letter_case);

// What a walk that stopped at step (anything but Record) met, as a search
// tells it: the outcome, and the offset and header of the record there.
Search stop_of(const Chain& chain, Chain::Step step);

// The first live figure of that name in file order. Versions are checked
// before the superseded flag, so a superseded record of another version
// stops the search too.
Search find_figure(FILE* file, const char* name, Case letter_case);

// Every live figure of that name in file order (the rule of find_figure),
// and what ended the walk: end.outcome NotFound at the end of the chain,
// else what stopped it there (Version, BadCount, ReadError, SeekError).
struct Copies {
    std::vector<int64_t> offsets;
    Search end;
};
Copies find_copies(FILE* file, const char* name, Case letter_case);

// The live records of a name in one walk: those of the very name, and
// those whose names differ from it only in the case of their letters.
struct NameCopies {
    std::vector<int64_t> exact, case_variants;
    Search end;
};
NameCopies find_name_copies(FILE* file, const char* name);

// Room for a figure named name of n elements: the first superseded record
// of at least n slots (and at most MAX_DETAILS, so that it can be loaded
// again), reused whole, else the end of the chain with allotment(n) slots.
// A live figure of the same name (letters without case, as the editor
// loads it) is a Duplicate, except the records
// at passed_over (the figure's own, and copies of it about to be
// superseded), which the search passes over.
Search find_room(FILE* file, const char* name, int16_t n, std::span<const int64_t> passed_over);

// The bytes of a record as the file stores them: the header with count :=
// capacity, then capacity slots: those of slots, then empty ones (type
// DETAIL_EMPTY, coordinates 0) for the rest.
std::vector<char> record_bytes(FIG_HEADER header, std::span<const FIG_DETAIL> slots,
                               int16_t capacity);

// Writes record_bytes at offset through the stream (not synced, not
// journaled: for files made whole elsewhere).
bool write_record(FILE* file, int64_t offset, FIG_HEADER header, std::span<const FIG_DETAIL> slots,
                  int16_t capacity);

// Rewrites the 36 bytes of the header at offset, its slots untouched, as one
// journaled change of the file at path (journal.h): synced, or not at all.
// The caller is inside the file's figfile::Change (holds its lock).
bool write_header(FILE* file, const std::string& path, int64_t offset, const FIG_HEADER& header);

// The change that marks the record at offset superseded: its deleted byte
// becomes 1 and nothing else changes.
Patch superseding(int64_t offset);

// Marks the record at offset superseded as one journaled change of the file
// at path. The caller is inside the file's figfile::Change (holds its lock).
bool supersede(FILE* file, const std::string& path, int64_t offset);

// A hash of the record at offset as the file itself holds it now (header and
// slots, every byte); false when it cannot be read whole.
bool record_stamp(FILE* file, int64_t offset, uint64_t& stamp);

// A hash of what the record at offset holds of its figure: its header but
// for the count and the live mark, and its elements in use. A record
// rewritten with another number of slots (as compact writes them) keeps it.
bool content_stamp(FILE* file, int64_t offset, uint64_t& stamp);

// Both stamps of the record at offset from one read of it.
bool record_stamps(FILE* file, int64_t offset, uint64_t& stamp, uint64_t& content);

// What tells whether the stream's file was changed since: which file it is
// (device and inode), its size and the time of its last change.
struct FileState {
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t changed_seconds = 0, changed_nanoseconds = 0;
    bool operator==(const FileState&) const = default;
};
std::optional<FileState> file_state(FILE* file);

// Reads the slots of the record at offset whose header is given into out, at
// most out.size() of them: the number of whole slots read (fewer than asked
// when the file ends early or fails), or -1 when the stream cannot be placed.
int read_details(FILE* file, int64_t offset, const FIG_HEADER& header, std::span<FIG_DETAIL> out);

// Reads the header at offset from the file itself rather than from the
// stream's buffer (which may hold what another program has since changed);
// what the stream still has to write is flushed first.
Read reread_header(FILE* file, int64_t offset, FIG_HEADER& header);

}  // namespace figfile

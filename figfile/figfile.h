// Reading and writing a figures file: a chain of records, each a FIG_HEADER
// followed by `count` FIG_DETAIL slots, the first at offset 0 and each next
// one where the one before it ends. Plain functions over a stream; no state
// is kept between calls, and nothing is reported: every result says what
// went wrong and where, for the caller to tell its user.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "records.h"

namespace figfile {

constexpr int32_t HEADER_SIZE = sizeof(FIG_HEADER);
constexpr int32_t DETAIL_SIZE = sizeof(FIG_DETAIL);

// A stream closed when it goes out of scope.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Positions the stream at an absolute offset, clearing the error indicator of
// an earlier failure so that it is not taken for a new one.
bool seek(FILE* file, int64_t offset);

enum class Read { Ok, End, Error };

// Reads the header at the stream's position (or at offset). A short read is
// the end of the chain unless the stream reports an error. The name is
// always terminated.
Read read_header(FILE* file, FIG_HEADER& header);
Read read_header_at(FILE* file, int64_t offset, FIG_HEADER& header);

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

// Walks the chain from offset 0: start(), then next() until it returns
// something other than Record. After Record, header() and offset() describe
// the record; read_details() may read its slots. After BadCount they still
// describe the record whose count stops the walk; after End, offset() is
// where the next header would start.
class Chain {
public:
    enum class Step { Record, End, ReadError, SeekError, BadCount };

    explicit Chain(FILE* file) : file_(file) {}
    bool start();
    Step next();
    const FIG_HEADER& header() const { return header_; }
    int64_t offset() const { return offset_; }
    // Reads the slots of the current record into out, at most out.size() of
    // them; the number of whole slots read (fewer than asked when the file
    // ends early or fails).
    int read_details(std::span<FIG_DETAIL> out);

private:
    bool move_to(int64_t next);

    FILE* file_;
    FIG_HEADER header_{};
    int64_t offset_ = 0;
    int64_t position_ = -1;  // the stream's position when known, else -1
    bool started_ = false;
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

// The first live figure of that name in file order. Versions are checked
// before the superseded flag, so a superseded record of another version
// stops the search too.
Search find_figure(FILE* file, const char* name, Case letter_case);

// Room for a figure named name of n elements: the first superseded record
// of at least n slots (and at most MAX_DETAILS, so that it can be loaded
// again), reused whole, else the end of the chain with allotment(n) slots.
// A live figure of the same name (exact) is a Duplicate, except the record
// at own_offset (the figure's own, or -1 for none), which the search passes
// over.
Search find_room(FILE* file, const char* name, int16_t n, int64_t own_offset);

// Writes the header with count := capacity, then capacity slots: those of
// slots, then empty ones (type DETAIL_EMPTY, coordinates 0) for the rest.
bool write_record(FILE* file, int64_t offset, FIG_HEADER header, std::span<const FIG_DETAIL> slots,
                  int16_t capacity);

// Reads the slots of the record at offset whose header is given into out, at
// most out.size() of them: the number of whole slots read (fewer than asked
// when the file ends early or fails), or -1 when the stream cannot be placed.
int read_details(FILE* file, int64_t offset, const FIG_HEADER& header, std::span<FIG_DETAIL> out);

// Marks the record at offset superseded: its deleted byte becomes 1 and
// nothing else changes.
bool mark_superseded(FILE* file, int64_t offset);

// Marks the record at offset live: its deleted byte becomes 0.
bool mark_live(FILE* file, int64_t offset);

// Writes a record where no live copy of its figure is: first marked
// superseded and flushed, then made live and flushed. A record torn by a
// failure or by the end of the process is thus never taken for a figure,
// and the chain stays whole (a torn record at the end is written over by
// the next one placed there).
bool place_record(FILE* file, int64_t offset, const FIG_HEADER& header,
                  std::span<const FIG_DETAIL> slots, int16_t capacity);

// After a failed write: drops what the stream still held unwritten, then
// marks the record at offset superseded and flushes.
bool take_back(FILE* file, int64_t offset);

// Reads the header at offset from the file itself rather than from the
// stream's buffer (which may hold what another program has since changed);
// what the stream still has to write is flushed first.
Read reread_header(FILE* file, int64_t offset, FIG_HEADER& header);

// True when the stream's file has no name left in any folder (deleted by
// another program while open): what is written to it is lost at close.
bool unlinked(FILE* file);

// True when the stream was opened for reading only.
bool read_only(FILE* file);

}  // namespace figfile

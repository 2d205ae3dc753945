// Reading and writing the records of a figures file.
#include "figfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "ascii_case.h"
#include "byte_order.h"

namespace figfile {

int64_t next_offset(int64_t offset, const FIG_HEADER& header) {
    const int64_t next = offset + record_size(header.count);
    return header.count >= 0 && next <= INT32_MAX ? next : -1;
}

int16_t elements_in_use(std::span<const FIG_DETAIL> slots) {
    int16_t in_use = 0;
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].type > 0) in_use = static_cast<int16_t>(i + 1);
    return in_use;
}

int16_t allotment(int16_t n) {
    if (n <= 0) return 0;
    return static_cast<int16_t>(std::min(MAX_DETAILS, (6 * n - 1) / 5));
}

bool same_name(const char* a, const char* b, Case letter_case) {
    if (letter_case == Case::Exact) return std::strcmp(a, b) == 0;
    return ascii::equal_ignoring_case(a, b);
}

// ---- the chain walk ----------------------------------------------------------

// A walk reads the file as it is now: the flush writes what the stream still
// holds, and the block is read anew from the file, which another program may
// have changed since the last walk.
bool Chain::start() {
    started_ = false;
    offset_ = 0;
    block_bytes_ = 0;
    if (!block_) block_.reset(new char[BLOCK_SIZE]);  // left unset: only what is read is used
    return file_ != nullptr && std::fflush(file_) == 0 && seek(file_, 0);
}

// Reads the block that starts at offset at; false on failure (shortfall_
// says which).
bool Chain::load(int64_t at) {
    block_start_ = at;
    block_bytes_ = 0;
    const ssize_t got = read_at(file_, at, block_.get(), BLOCK_SIZE);
    if (got < 0) {
        shortfall_ = got == CANNOT_PLACE ? Step::SeekError : Step::ReadError;
        return false;
    }
    block_bytes_ = static_cast<size_t>(got);
    return true;
}

// Copies n bytes of the file at offset at into out, through the block; the
// number copied, fewer when the file ends (shortfall_ End) or a read fails.
size_t Chain::copy(int64_t at, void* out, size_t n) {
    auto* to = static_cast<char*>(out);
    size_t done = 0;
    shortfall_ = Step::End;
    while (done < n) {
        const int64_t from = at + static_cast<int64_t>(done);
        if (from < block_start_ || from >= block_start_ + static_cast<int64_t>(block_bytes_)) {
            if (!load(from)) break;
            if (block_bytes_ == 0) break;  // the end of the file
        }
        const auto in_block = static_cast<size_t>(from - block_start_);
        const size_t take = std::min(n - done, block_bytes_ - in_block);
        std::memcpy(to + done, block_.get() + in_block, take);
        done += take;
    }
    return done;
}

Chain::Step Chain::next() {
    if (started_) {
        const int64_t next = next_offset(offset_, header_);
        if (next < 0) return Step::BadCount;
        offset_ = next;
    }
    started_ = true;
    // Bytes short of a whole header leave the rest of the last one, as a
    // short read into it would.
    const size_t got = copy(offset_, &header_, HEADER_SIZE);
    header_ = byte_order::in_file_order(header_);
    header_.name[FIG_NAME_SIZE - 1] = 0;
    if (got != static_cast<size_t>(HEADER_SIZE)) return shortfall_;
    return header_.version == FIG_VERSION ? Step::Record : Step::Version;
}

namespace {

// The number of slots a record of count holds that fit in out.
size_t slots_wanted(int16_t count, std::span<FIG_DETAIL> out) {
    return std::min<size_t>(out.size(), static_cast<size_t>(std::max<int16_t>(count, 0)));
}

// Slots as the file stores them, made the host's.
void in_host_order(std::span<FIG_DETAIL> slots) {
    for (FIG_DETAIL& slot : slots) slot = byte_order::in_file_order(slot);
}

// Reads up to count slots (at most out.size()) at the stream's position; the
// number of whole slots read.
size_t read_slots(FILE* file, int16_t count, std::span<FIG_DETAIL> out) {
    const size_t got = std::fread(out.data(), DETAIL_SIZE, slots_wanted(count, out), file);
    in_host_order(out.first(got));
    return got;
}

}  // namespace

int Chain::read_details(std::span<FIG_DETAIL> out) {
    if (!started_) return 0;
    const size_t wanted = slots_wanted(header_.count, out);
    const size_t got = copy(offset_ + HEADER_SIZE, out.data(), wanted * DETAIL_SIZE) / DETAIL_SIZE;
    in_host_order(out.first(got));
    return static_cast<int>(got);
}

// ---- searches ------------------------------------------------------------------

namespace {

Search at_record(const Chain& chain, Outcome outcome) {
    return Search{outcome, chain.offset(), chain.header(), 0};
}

}  // namespace

Search stop_of(const Chain& chain, Chain::Step step) {
    Search search;
    search.offset = chain.offset();
    search.header = chain.header();
    switch (step) {
        case Chain::Step::BadCount:
            search.outcome = Outcome::BadCount;
            break;
        case Chain::Step::ReadError:
            search.outcome = Outcome::ReadError;
            break;
        case Chain::Step::SeekError:
            search.outcome = Outcome::SeekError;
            break;
        case Chain::Step::Version:
            search.outcome = Outcome::Version;
            break;
        case Chain::Step::End:
        case Chain::Step::Record:
            search.outcome = Outcome::NotFound;
            break;
    }
    return search;
}

bool live_named(const FIG_HEADER& header, const char* name, Case letter_case) {
    return header.deleted == 0 && header.count >= 0 && same_name(header.name, name, letter_case);
}

Search find_figure(FILE* file, const char* name, Case letter_case) {
    Chain chain(file);
    if (!chain.start()) return Search{Outcome::SeekError};
    for (;;) {
        const Chain::Step step = chain.next();
        if (step != Chain::Step::Record) return stop_of(chain, step);
        if (live_named(chain.header(), name, letter_case)) return at_record(chain, Outcome::Found);
    }
}

namespace {

// Walks the whole chain, giving found each live record of the name (taken
// in that case); what ended the walk.
template <class Found>
Search each_live_named(FILE* file, const char* name, Case letter_case, Found found) {
    Chain chain(file);
    if (!chain.start()) return Search{Outcome::SeekError};
    for (;;) {
        const Chain::Step step = chain.next();
        if (step != Chain::Step::Record) return stop_of(chain, step);
        if (live_named(chain.header(), name, letter_case)) found(chain);
    }
}

}  // namespace

Copies find_copies(FILE* file, const char* name, Case letter_case) {
    Copies copies;
    copies.end = each_live_named(file, name, letter_case, [&copies](const Chain& chain) {
        copies.offsets.push_back(chain.offset());
    });
    return copies;
}

NameCopies find_name_copies(FILE* file, const char* name) {
    NameCopies copies;
    copies.end = each_live_named(file, name, Case::Ignored, [&](const Chain& chain) {
        const bool very = same_name(chain.header().name, name, Case::Exact);
        (very ? copies.exact : copies.case_variants).push_back(chain.offset());
    });
    return copies;
}

Search find_room(FILE* file, const char* name, int16_t n, std::span<const int64_t> passed_over) {
    Chain chain(file);
    if (!chain.start()) return Search{Outcome::SeekError};
    Search room;
    for (;;) {
        const Chain::Step step = chain.next();
        if (step == Chain::Step::End) break;
        if (step != Chain::Step::Record && step != Chain::Step::Version)
            return stop_of(chain, step);
        const FIG_HEADER& header = chain.header();
        if (room.outcome != Outcome::Found && header.deleted != 0 && header.count >= n &&
            header.count <= MAX_DETAILS) {
            room = at_record(chain, Outcome::Found);
            room.capacity = header.count;
        }
        // A live figure of the name is told before a wrong version in its
        // header, as the search has always told them.
        if (live_named(header, name, Case::Ignored) &&
            std::find(passed_over.begin(), passed_over.end(), chain.offset()) == passed_over.end())
            return at_record(chain, Outcome::Duplicate);
        if (step == Chain::Step::Version) return stop_of(chain, step);
    }
    if (room.outcome == Outcome::Found) return room;
    // The end of the chain: where the next header would start, so that a
    // torn header at the end of the file is written over.
    Search end = at_record(chain, Outcome::Found);
    end.capacity = allotment(n);
    return end;
}

// ---- writing ---------------------------------------------------------------------

namespace {

template <class Record>
void append(std::vector<char>& out, const Record& record) {
    const Record in_file = byte_order::in_file_order(record);
    const auto* bytes = reinterpret_cast<const char*>(&in_file);
    out.insert(out.end(), bytes, bytes + sizeof in_file);
}

}  // namespace

std::vector<char> record_bytes(FIG_HEADER header, std::span<const FIG_DETAIL> slots,
                               int16_t capacity) {
    std::vector<char> out;
    header.count = std::max<int16_t>(capacity, 0);
    out.reserve(static_cast<size_t>(record_size(header.count)));
    append(out, header);
    const size_t given = std::min<size_t>(slots.size(), static_cast<size_t>(header.count));
    for (size_t i = 0; i < given; ++i) append(out, slots[i]);
    const FIG_DETAIL empty{DETAIL_EMPTY, 0.0f, 0.0f};
    for (size_t i = given; i < static_cast<size_t>(header.count); ++i) append(out, empty);
    return out;
}

bool write_record(FILE* file, int64_t offset, FIG_HEADER header, std::span<const FIG_DETAIL> slots,
                  int16_t capacity) {
    if (capacity < 0 || !seek(file, offset)) return false;
    const std::vector<char> bytes = record_bytes(header, slots, capacity);
    return std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
}

bool write_header(FILE* file, const std::string& path, int64_t offset, const FIG_HEADER& header) {
    std::vector<char> bytes;
    append(bytes, header);
    const std::array<Patch, 1> change{Patch{offset, std::move(bytes)}};
    return write_change(file, path, change);
}

Patch superseding(int64_t offset) {
    return {offset + static_cast<int64_t>(offsetof(FIG_HEADER, deleted)), {1}};
}

bool supersede(FILE* file, const std::string& path, int64_t offset) {
    const std::array<Patch, 1> change{superseding(offset)};
    return write_change(file, path, change);
}

namespace {

// The record at offset as the file holds it: its header's bytes and its
// slots; false when it cannot be read whole.
bool read_raw_record(FILE* file, int64_t offset, FIG_HEADER& raw, std::vector<FIG_DETAIL>& slots) {
    if (read_file_bytes(file, offset, &raw, HEADER_SIZE) != HEADER_SIZE) return false;
    const FIG_HEADER header = byte_order::in_file_order(raw);
    if (header.count < 0) return false;
    slots.resize(static_cast<size_t>(header.count));
    const auto bytes = static_cast<int64_t>(slots.size()) * DETAIL_SIZE;
    return read_file_bytes(file, offset + HEADER_SIZE, slots.data(), static_cast<size_t>(bytes)) ==
           bytes;
}

uint64_t stamp_of(const FIG_HEADER& raw, const std::vector<FIG_DETAIL>& slots) {
    return hash_bytes(slots.data(), slots.size() * DETAIL_SIZE, hash_bytes(&raw, sizeof raw));
}

uint64_t content_of(FIG_HEADER raw, const std::vector<FIG_DETAIL>& slots) {
    std::vector<FIG_DETAIL> in_host = slots;
    in_host_order(in_host);
    const size_t in_use = static_cast<size_t>(elements_in_use(in_host));
    raw.count = 0;
    raw.deleted = 0;
    return hash_bytes(slots.data(), in_use * DETAIL_SIZE, hash_bytes(&raw, sizeof raw));
}

}  // namespace

bool record_stamp(FILE* file, int64_t offset, uint64_t& stamp) {
    FIG_HEADER raw{};
    std::vector<FIG_DETAIL> slots;
    if (!read_raw_record(file, offset, raw, slots)) return false;
    stamp = stamp_of(raw, slots);
    return true;
}

bool content_stamp(FILE* file, int64_t offset, uint64_t& stamp) {
    FIG_HEADER raw{};
    std::vector<FIG_DETAIL> slots;
    if (!read_raw_record(file, offset, raw, slots)) return false;
    stamp = content_of(raw, slots);
    return true;
}

bool record_stamps(FILE* file, int64_t offset, uint64_t& stamp, uint64_t& content) {
    FIG_HEADER raw{};
    std::vector<FIG_DETAIL> slots;
    if (!read_raw_record(file, offset, raw, slots)) return false;
    stamp = stamp_of(raw, slots);
    content = content_of(raw, slots);
    return true;
}

std::optional<FileState> file_state(FILE* file) {
    struct stat st {};
    const int fd = file == nullptr ? -1 : fileno(file);
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return FileState{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
                     st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

int read_details(FILE* file, int64_t offset, const FIG_HEADER& header, std::span<FIG_DETAIL> out) {
    if (!seek(file, offset + HEADER_SIZE)) return -1;
    return static_cast<int>(read_slots(file, header.count, out));
}

Read reread_header(FILE* file, int64_t offset, FIG_HEADER& header) {
    if (file == nullptr || offset < 0 || std::fflush(file) != 0) return Read::Error;
    FIG_HEADER raw{};
    const ssize_t got = read_at(file, offset, &raw, HEADER_SIZE);
    header = byte_order::in_file_order(raw);
    header.name[FIG_NAME_SIZE - 1] = 0;
    if (got == HEADER_SIZE) return Read::Ok;
    return got < 0 ? Read::Error : Read::End;
}

}  // namespace figfile

// The names of the live figures met in a walk, letters A to Z taken without
// case, each with the offset of the first figure of that name. Names are
// folded once into 16-byte keys kept in the order met; an open-addressing
// table of small entries (a key's place and part of its hash) finds them, so
// that a file of many figures costs a probe or two per name in memory that
// stays in the cache. A walk that knows the names coming can have their
// places fetched ahead, so that a table larger than the cache costs no wait
// for memory on each name; and the table grows by one sweep from its start
// to its end, so that its growth costs no such waits either.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "records.h"

namespace figtool {

// A name's 16 bytes as the table keeps them, in two halves.
struct NameKey {
    uint64_t low = 0, high = 0;
    bool operator==(const NameKey&) const = default;
};

class LiveNames {
public:
    // A name folded and hashed, once for its fetch ahead and its look-up.
    struct Folded {
        NameKey key;
        uint32_t tag = 0;  // the high half of its hash
    };
    static Folded fold(const char (&name)[FIG_NAME_SIZE]);

    // The offset of the first figure named name (a header's name field):
    // offset itself when none was met before (it becomes the first).
    int64_t first_of(const Folded& name, int64_t offset);
    int64_t first_of(const char (&name)[FIG_NAME_SIZE], int64_t offset) {
        return first_of(fold(name), offset);
    }
    // Starts the fetch from memory of the place where first_of will look
    // for name.
    void fetch_ahead(const Folded& name) const;

private:
    struct Named {
        NameKey key;
        int64_t offset;
    };
    struct Entry {
        uint32_t place = 0;  // 1 + the index of the name in named_; 0: empty
        uint32_t tag = 0;    // the high half of the name's hash, whose top bits are its home
    };

    void grow();
    // Where a name of that tag is first looked for: the top bits of its tag.
    size_t home(uint32_t tag) const { return tag >> (32 - std::countr_zero(entries_.size())); }
    Named& named(uint32_t index) { return chunks_[index / CHUNK][index % CHUNK]; }
    void add(const Named& n);

    // The names in the order met, in chunks that never move: a table of
    // many names grows without copying them, nor holding them twice.
    static constexpr size_t CHUNK = 4096;
    std::vector<std::unique_ptr<Named[]>> chunks_;
    uint32_t count_ = 0;
    std::vector<Entry> entries_ = std::vector<Entry>(1024);  // a power of two
};

}  // namespace figtool

#include "live_names.h"

#include <bit>
#include <cstring>

namespace figtool {

namespace {

constexpr uint64_t ONES = 0x0101010101010101u;
constexpr uint64_t HIGH_BITS = 0x8080808080808080u;

// Eight bytes of a name, the first in the low byte whatever the host.
uint64_t word_at(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The bytes of word before its first zero byte, the rest zero. The lowest
// byte that (word - ONES) & ~word marks is the first zero byte (a borrow
// only runs upwards).
uint64_t before_nul(uint64_t word) {
    const uint64_t zeros = (word - ONES) & ~word & HIGH_BITS;
    if (zeros == 0) return word;
    return word & ((uint64_t{1} << (std::countr_zero(zeros) - 7)) - 1);
}

// The bytes of word with A to Z made a to z, all eight at once: on the low
// seven bits of each byte, adding 0x80 - 'A' sets the top bit from 'A' up
// and adding 0x80 - 'Z' - 1 from past 'Z' up, without carrying into the next
// byte; bytes whose own top bit is set are no letters.
uint64_t lower_case(uint64_t word) {
    const uint64_t low_bits = word & ~HIGH_BITS;
    const uint64_t from_a = low_bits + (0x80 - 'A') * ONES;
    const uint64_t past_z = low_bits + (0x80 - 'Z' - 1) * ONES;
    const uint64_t upper = from_a & ~past_z & ~word & HIGH_BITS;
    return word | (upper >> 2);
}

// The name's bytes before its NUL with A to Z as a to z, the rest zero, so
// that names equal without case have equal keys.
NameKey folded(const char (&name)[FIG_NAME_SIZE]) {
    const uint64_t first = before_nul(word_at(name));
    const bool ended = (first >> 56) == 0;  // a NUL in the first eight bytes
    const uint64_t second = ended ? 0 : before_nul(word_at(name + 8));
    return NameKey{lower_case(first), lower_case(second)};
}

// Every bit of the key stirred into every bit of the hash (the finalizer of
// MurmurHash3), so that names alike but for a digit spread over the table.
uint64_t hash(const NameKey& key) {
    uint64_t h = key.low ^ (key.high * 0x9E3779B97F4A7C15u);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDu;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 33);
}

}  // namespace

LiveNames::Folded LiveNames::fold(const char (&name)[FIG_NAME_SIZE]) {
    const NameKey key = folded(name);
    return {key, static_cast<uint32_t>(hash(key) >> 32)};
}

int64_t LiveNames::first_of(const Folded& name, int64_t offset) {
    // At most three quarters full, so that a probe soon meets an empty entry.
    if (4 * (size_t{count_} + 1) > 3 * entries_.size()) grow();
    const NameKey& key = name.key;
    const uint32_t tag = name.tag;
    const size_t mask = entries_.size() - 1;
    for (size_t i = home(tag);; i = (i + 1) & mask) {
        Entry& entry = entries_[i];
        if (entry.place == 0) {
            add({key, offset});
            entry = {count_, tag};
            return offset;
        }
        if (entry.tag == tag && named(entry.place - 1).key == key)
            return named(entry.place - 1).offset;
    }
}

void LiveNames::add(const Named& n) {
    if (count_ % CHUNK == 0) chunks_.push_back(std::make_unique_for_overwrite<Named[]>(CHUNK));
    chunks_.back()[count_ % CHUNK] = n;
    ++count_;
}

void LiveNames::fetch_ahead(const Folded& name) const {
    __builtin_prefetch(&entries_[home(name.tag)]);
}

// Twice the entries. A name's home is the top bits of its tag, so that the
// entries, taken in the order of their places, go to homes in the same
// order: the new table is written from its start to its end, without
// reading a name or waiting for memory, however large it is.
void LiveNames::grow() {
    std::vector<Entry> old(entries_.size() * 2);
    old.swap(entries_);
    const size_t mask = entries_.size() - 1;
    for (const Entry& entry : old) {
        if (entry.place == 0) continue;
        size_t i = home(entry.tag);
        while (entries_[i].place != 0) i = (i + 1) & mask;
        entries_[i] = entry;
    }
}

}  // namespace figtool

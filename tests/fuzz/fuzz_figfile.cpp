// Runs the figures file reader over arbitrary bytes held in memory: the
// chain walk with every record's details, the searches by name and the
// search for room. No editor is started, so each input costs only the
// reading.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "figfile.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// The name of the first record, as a load would be asked for it.
void first_name(const uint8_t* data, size_t size, char (&name)[FIG_NAME_SIZE]) {
    std::memset(name, 0, sizeof name);
    if (size >= offsetof(FIG_HEADER, name) + FIG_NAME_SIZE)
        std::memcpy(name, data + offsetof(FIG_HEADER, name), FIG_NAME_SIZE - 1);
}

void walk(FILE* file, size_t size) {
    figfile::Chain chain(file);
    check(chain.start());
    std::array<FIG_DETAIL, MAX_DETAILS> slots;
    int64_t last = -1;
    for (;;) {
        const figfile::Chain::Step step = chain.next();
        if (step != figfile::Chain::Step::Record) break;
        // Every record starts after the one before it and inside the file.
        check(chain.offset() > last);
        check(static_cast<size_t>(chain.offset()) + figfile::HEADER_SIZE <= size);
        last = chain.offset();
        check(std::memchr(chain.header().name, 0, FIG_NAME_SIZE) != nullptr);
        const int got = chain.read_details(slots);
        check(got >= 0 && got <= MAX_DETAILS && got <= std::max<int>(chain.header().count, 0));
        check(figfile::elements_in_use(std::span<const FIG_DETAIL>(slots.data(), got)) <= got);
    }
}

void search(FILE* file, const char* name, figfile::Case letter_case) {
    const figfile::Search found = figfile::find_figure(file, name, letter_case);
    if (found.outcome != figfile::Outcome::Found) return;
    check(found.header.deleted == 0 && found.header.version == FIG_VERSION);
    check(figfile::same_name(found.header.name, name, letter_case));
    std::array<FIG_DETAIL, MAX_DETAILS> slots;
    const int got = figfile::read_details(file, found.offset, found.header, slots);
    check(got <= std::max<int>(found.header.count, 0));
}

void room(FILE* file, int16_t n) {
    const figfile::Search place = figfile::find_room(file, "NEW", n, {});
    if (place.outcome != figfile::Outcome::Found) return;
    check(place.offset >= 0 && place.offset <= INT32_MAX);
    check(place.capacity >= n && place.capacity <= MAX_DETAILS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;  // a stream in memory needs a byte; an empty file is a seed
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    walk(file, size);
    char name[FIG_NAME_SIZE];
    first_name(data, size, name);
    search(file, name, figfile::Case::Ignored);
    search(file, "A", figfile::Case::Exact);
    room(file, static_cast<int16_t>(size % (MAX_DETAILS + 1)));
    std::fclose(file);
    return 0;
}

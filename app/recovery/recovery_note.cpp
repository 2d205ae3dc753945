// The recovery file's records (recovery_note.h).
#include "recovery_note.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "figfile.h"
#include "open_file.h"

namespace fs = std::filesystem;

namespace {

constexpr char NOTE_NAME[] = "FIGED RECOVERY";
// The note's first slot holds the figure's offset as two 16-bit halves in x
// and y (exact as floats); with a figures file, six slots of 32 bits each (in
// two 16-bit halves) follow: its device, its inode and the record's hash,
// each of 64 bits, high half first; then each slot one character of the
// file's name.
constexpr int16_t NOTE_OFFSET = 0;
constexpr int16_t NOTE_CHARACTER = 1;
constexpr int16_t NOTE_NUMBER = 2;
constexpr int NOTE_NUMBERS = 6;

FIG_DETAIL note_slot(int16_t type, double x, double y) {
    return {type, static_cast<float>(x), static_cast<float>(y)};
}

void add_number(std::vector<FIG_DETAIL>& note, uint64_t value) {
    for (int shift : {32, 0}) {
        const auto half = static_cast<uint32_t>(value >> shift);
        note.push_back(note_slot(NOTE_NUMBER, half >> 16, half & 0xFFFF));
    }
}

std::vector<FIG_DETAIL> note_slots(const RecoveryNote& n) {
    std::vector<FIG_DETAIL> note{note_slot(NOTE_OFFSET, n.offset / 65536, n.offset % 65536)};
    if (n.file_name.empty()) return note;
    if (n.file) {
        add_number(note, n.file->first);
        add_number(note, n.file->second);
        add_number(note, n.hash);
    }
    for (const char c : n.file_name)
        note.push_back(note_slot(NOTE_CHARACTER, static_cast<unsigned char>(c), 0.0));
    return note;
}

bool sound_figure(const FIG_HEADER& h) {
    return h.version == FIG_VERSION && h.deleted == 0 && h.count >= 0 && h.count <= MAX_DETAILS &&
           std::memchr(h.name, 0, sizeof h.name) != nullptr;
}

bool sound_note(const FIG_HEADER& h) {
    return h.version == FIG_VERSION && h.deleted != 0 && h.count >= 1 &&
           h.count <= 1 + NOTE_NUMBERS + NOTE_FILE_NAME_SIZE &&
           std::strncmp(h.name, NOTE_NAME, sizeof h.name) == 0;
}

// A whole number from low to high stored in a float; checked before it is
// converted, so that no bytes of the file (NaN, infinities, huge values)
// reach a conversion they do not fit.
std::optional<int32_t> whole(float value, int32_t low, int32_t high) {
    if (!(value >= static_cast<float>(low) && value <= static_cast<float>(high)) ||
        value != std::floor(value))
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<uint32_t> number_slot(const FIG_DETAIL& slot) {
    const auto high = whole(slot.x, 0, 0xFFFF), low = whole(slot.y, 0, 0xFFFF);
    if (slot.type != NOTE_NUMBER || !high || !low) return std::nullopt;
    return static_cast<uint32_t>(*high) << 16 | static_cast<uint32_t>(*low);
}

// The note read back into the offset, the file's identity and its name.
bool read_note(const std::vector<FIG_DETAIL>& note, Recovered& out) {
    const FIG_DETAIL& first = note[0];
    const auto high = whole(first.x, 0, 0x7FFF), low = whole(first.y, -1, 0xFFFF);
    if (first.type != NOTE_OFFSET || !high || !low || (*high > 0 && *low < 0)) return false;
    out.offset = *high * 65536 + *low;
    size_t next = 1;
    if (note.size() > 1 && note[1].type == NOTE_NUMBER) {
        if (note.size() < 1 + NOTE_NUMBERS) return false;
        std::array<uint64_t, NOTE_NUMBERS / 2> numbers{};
        for (int i = 0; i < NOTE_NUMBERS; ++i) {
            const auto half = number_slot(note[1 + i]);
            if (!half) return false;
            numbers[i / 2] = numbers[i / 2] << 32 | *half;
        }
        out.base = RecoveryBase{out.offset, numbers[0], numbers[1], numbers[2]};
        next = 1 + NOTE_NUMBERS;
    }
    for (size_t i = next; i < note.size(); ++i) {
        const auto code = whole(note[i].x, 1, 255);
        if (note[i].type != NOTE_CHARACTER || !code) return false;
        out.file.push_back(static_cast<char>(static_cast<unsigned char>(*code)));
    }
    return out.file.size() < NOTE_FILE_NAME_SIZE && (next == 1 || !out.file.empty());
}

}  // namespace

std::vector<unsigned char> recovery_bytes(const FIG_HEADER& figure,
                                          std::span<const FIG_DETAIL> details,
                                          const RecoveryNote& recovery_note) {
    FIG_HEADER header = figure;
    header.version = FIG_VERSION;
    header.deleted = 0;
    const std::vector<FIG_DETAIL> note = note_slots(recovery_note);
    FIG_HEADER note_header{};
    note_header.version = FIG_VERSION;
    note_header.deleted = 1;
    std::memcpy(note_header.name, NOTE_NAME, sizeof NOTE_NAME);
    const auto count = static_cast<int16_t>(details.size());
    const auto note_count = static_cast<int16_t>(note.size());
    const auto size =
        static_cast<size_t>(figfile::record_size(count) + figfile::record_size(note_count));
    // One byte more: a stream over memory ends what it wrote with a NUL.
    std::vector<unsigned char> bytes(size + 1);
    figfile::File file(fmemopen(bytes.data(), bytes.size(), "wb"));
    const bool written = file && figfile::write_record(file.get(), 0, header, details, count) &&
                         figfile::write_record(file.get(), figfile::record_size(count), note_header,
                                               note, note_count) &&
                         std::fflush(file.get()) == 0;
    file.reset();
    bytes.resize(size);
    return written ? bytes : std::vector<unsigned char>{};
}

// The file walked as a figures file: exactly the two records, read whole;
// anything else is damage, and nothing of it is loaded.
bool read_recovery_file(const fs::path& path, Recovered& out) {
    // Opened without blocking: a named pipe or a device in its place is damage.
    const figfile::File file = figfile::open_regular(path.c_str(), figfile::Access::Read).file;
    if (!file) return false;
    figfile::Chain chain(file.get());
    if (!chain.start() || chain.next() != figfile::Chain::Step::Record) return false;
    out.header = chain.header();
    const int16_t count = out.header.count;
    if (!sound_figure(out.header) ||
        chain.read_details({out.details.data(), size_t(count)}) != count)
        return false;
    if (chain.next() != figfile::Chain::Step::Record || !sound_note(chain.header())) return false;
    std::vector<FIG_DETAIL> note(static_cast<size_t>(chain.header().count));
    if (chain.read_details(note) != chain.header().count || !read_note(note, out)) return false;
    struct stat st {};
    return chain.next() == figfile::Chain::Step::End && ::fstat(::fileno(file.get()), &st) == 0 &&
           st.st_size == chain.offset();
}

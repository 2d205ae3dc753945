// Records reach the figures file little-endian on every host: the swap a
// big-endian host applies reverses exactly the bytes of each number and
// leaves the flag and the name alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "byte_order.h"

namespace {

template <class Record>
std::array<unsigned char, sizeof(Record)> bytes_of(const Record& r) {
    std::array<unsigned char, sizeof(Record)> out{};
    std::memcpy(out.data(), &r, sizeof r);
    return out;
}

// Reverses the byte ranges [offset, offset + size) of a record's bytes.
template <size_t N>
std::array<unsigned char, N> reversed_fields(std::array<unsigned char, N> b,
                                             std::initializer_list<std::pair<int, int>> fields) {
    for (auto [offset, size] : fields) std::reverse(b.begin() + offset, b.begin() + offset + size);
    return b;
}

TEST(ByteOrder, DetailSwapReversesTypeAndBothFloats) {
    const FIG_DETAIL d{DETAIL_ARC_START, 0.25f, -1.5e-3f};
    EXPECT_EQ(bytes_of(byte_order::swap_fields(d)),
              reversed_fields(bytes_of(d), {{0, 2}, {2, 4}, {6, 4}}));
}

TEST(ByteOrder, HeaderSwapReversesNumbersButNotFlagOrName) {
    FIG_HEADER h{FIG_VERSION, 11, 1, "HOUSE", 0.1f, 0.125f, -0.25f};
    EXPECT_EQ(bytes_of(byte_order::swap_fields(h)),
              reversed_fields(bytes_of(h), {{0, 4}, {4, 2}, {24, 4}, {28, 4}, {32, 4}}));
}

TEST(ByteOrder, SwappingTwiceGivesTheRecordBack) {
    const FIG_HEADER h{FIG_VERSION, 100, 0, "PLAN", 2.0f, -0.5f, 0.5f};
    EXPECT_EQ(bytes_of(byte_order::swap_fields(byte_order::swap_fields(h))), bytes_of(h));
}

TEST(ByteOrder, LittleEndianHostWritesRecordsAsTheyStand) {
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP();
    const FIG_DETAIL d{DETAIL_MOVE, 0.1f, 0.2f};
    EXPECT_EQ(bytes_of(byte_order::in_file_order(d)), bytes_of(d));
    // FIG_VERSION 321091 is stored as 43 E6 04 00.
    const FIG_HEADER h{FIG_VERSION, 0, 0, "", 0.1f, 0.0f, 0.0f};
    const auto b = bytes_of(byte_order::in_file_order(h));
    EXPECT_EQ((std::array<unsigned char, 4>{b[0], b[1], b[2], b[3]}),
              (std::array<unsigned char, 4>{0x43, 0xE6, 0x04, 0x00}));
}

}  // namespace

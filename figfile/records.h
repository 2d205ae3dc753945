// The records of a figures file and of the figure in memory: a FIG_HEADER
// followed by `count` FIG_DETAIL slots, packed, little-endian, IEEE single
// floats (byte_order.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

constexpr int16_t DETAIL_EMPTY = -1;
constexpr int16_t DETAIL_MOVE = 1;
constexpr int16_t DETAIL_DRAW = 2;
constexpr int16_t DETAIL_CIRCLE = 3;
constexpr int16_t DETAIL_ARC_CORNER1 = 4;
constexpr int16_t DETAIL_ARC_CORNER2 = 5;
constexpr int16_t DETAIL_ARC_START = 6;
constexpr int16_t DETAIL_ARC_END = 7;
constexpr int16_t DETAIL_ELLIPSE_CORNER1 = 8;
constexpr int16_t DETAIL_ELLIPSE_CORNER2 = 9;

constexpr int MAX_DETAILS = 100;
constexpr int32_t FIG_VERSION = 321091;

constexpr int FIG_NAME_SIZE = 17;  // 16 characters and the NUL

#pragma pack(push, 1)
struct FIG_DETAIL {
    int16_t type;
    float x;
    float y;
};

struct FIG_HEADER {
    int32_t version;
    int16_t count;
    uint8_t deleted;
    char name[FIG_NAME_SIZE];
    float scale;
    float origin_x;
    float origin_y;
};
#pragma pack(pop)

static_assert(sizeof(FIG_DETAIL) == 10);
static_assert(offsetof(FIG_DETAIL, x) == 2 && offsetof(FIG_DETAIL, y) == 6);
static_assert(sizeof(FIG_HEADER) == 36);
static_assert(offsetof(FIG_HEADER, count) == 4 && offsetof(FIG_HEADER, deleted) == 6 &&
              offsetof(FIG_HEADER, name) == 7 && offsetof(FIG_HEADER, scale) == 24 &&
              offsetof(FIG_HEADER, origin_x) == 28 && offsetof(FIG_HEADER, origin_y) == 32);
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

// The name a header holds: its bytes before the first NUL (all of the
// field when a file gives it none).
inline std::string_view stored_name(const FIG_HEADER& h) {
    return {h.name, strnlen(h.name, sizeof h.name)};
}

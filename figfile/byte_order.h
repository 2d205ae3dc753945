// The figures file is little-endian whatever the host: records pass through
// in_file_order on their way in and out, which swaps their numbers on a
// big-endian host and is nothing on a little-endian one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "records.h"

namespace byte_order {

template <class T>
T swapped(T value) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// The record with the bytes of every number reversed. Packed fields cannot
// bind to references: each is read, swapped and stored.
inline FIG_DETAIL swap_fields(FIG_DETAIL d) {
    const int16_t type = d.type;
    const float x = d.x, y = d.y;
    d.type = swapped(type);
    d.x = swapped(x);
    d.y = swapped(y);
    return d;
}

inline FIG_HEADER swap_fields(FIG_HEADER h) {
    const int32_t version = h.version;
    const int16_t count = h.count;
    const float scale = h.scale, origin_x = h.origin_x, origin_y = h.origin_y;
    h.version = swapped(version);
    h.count = swapped(count);
    h.scale = swapped(scale);
    h.origin_x = swapped(origin_x);
    h.origin_y = swapped(origin_y);
    return h;
}

template <class Record>
Record in_file_order(Record r) {
    if constexpr (std::endian::native == std::endian::little) return r;
    return swap_fields(r);
}

}  // namespace byte_order

// Figures files made by hand in tests: little-endian records byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "records.h"

namespace test_support {

// Little-endian bytes of hand-made records.
struct Bytes {
    std::vector<uint8_t> data;

    Bytes& raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    Bytes& i16(int16_t v) { return raw(&v, 2); }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& header(const char* name, int16_t count, uint8_t deleted = 0,
                  int32_t version = FIG_VERSION) {
        char field[FIG_NAME_SIZE] = {};
        std::strncpy(field, name, FIG_NAME_SIZE - 1);
        i32(version).i16(count).raw(&deleted, 1).raw(field, sizeof field);
        return f32(0.1f).f32(0.0f).f32(0.0f);
    }
    Bytes& detail(int16_t type, float x = 0.0f, float y = 0.0f) { return i16(type).f32(x).f32(y); }
    // A figure whose slots have these types.
    Bytes& figure(const char* name, const std::vector<int16_t>& types, uint8_t deleted = 0) {
        header(name, static_cast<int16_t>(types.size()), deleted);
        for (int16_t t : types) detail(t, 0.5f, 0.5f);
        return *this;
    }
};

}  // namespace test_support

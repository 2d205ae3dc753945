// Turning the framebuffer of palette indices into 32-bit RGB for a host.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace dev {

using ColourTable = std::array<uint32_t, 256>;

// The colour table (0xFFRRGGBB per index) of a mode; indices the mode does
// not offer show as its highest colour.
ColourTable colour_table(int16_t mode);

// dst receives one pixel per src index.
void index_to_rgb(std::span<const uint8_t> src, const ColourTable& table, uint32_t* dst);

}  // namespace dev

// Framebuffer of palette indices to 32-bit ARGB through a per-mode table.
#include "frame_convert.h"

#include <algorithm>
#include <cstddef>

#include "raster.h"

namespace dev {

// A mode offering 4 colours has highest index 3, so entries 4 to 255 all repeat colour 3; a colour
// count of zero or below is taken as 16.
ColourTable colour_table(int16_t mode) {
    const int16_t offered = mode_geometry(mode).colours;
    const int highest = (offered > 0 ? offered : 16) - 1;
    ColourTable table{};
    for (size_t i = 0; i < table.size(); ++i) {
        const auto index = static_cast<uint8_t>(std::min<int>(static_cast<int>(i), highest));
        table[i] = 0xFF000000u | palette_rgb(mode, index);
    }
    return table;
}

// The table covers every byte value, so no index needs a check; dst must have room for src.size()
// pixels.
void index_to_rgb(std::span<const uint8_t> src, const ColourTable& table, uint32_t* dst) {
    const uint8_t* in = src.data();
    const uint32_t* colours = table.data();
    const size_t count = src.size();
    for (size_t i = 0; i < count; ++i) dst[i] = colours[in[i]];
}

}  // namespace dev

/*
 * Turns each figure's name into a file name this object has not returned before, by recording
 * every result in taken_.
 */
#include "picture_names.h"

#include "ascii_case.h"

namespace figtool {

std::string PictureNames::next(std::string_view figure) {
    std::string base;
    for (const char c : figure) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        base += plain ? c : '_';
    }
    if (base.empty()) base = "figure";
    const auto [taken, fresh] = taken_.try_emplace(ascii::lower_cased(base), 2);
    if (fresh) return base;
    // A reference to the number stays valid while the map grows.
    for (int& number = taken->second;; ++number) {
        std::string name = base + "-" + std::to_string(number);
        // The numbered name is reserved as well: after a and a-2, a figure itself called a-2
        // becomes a-2-2.
        if (taken_.try_emplace(ascii::lower_cased(name), 2).second) {
            ++number;
            return name;
        }
    }
}

}  // namespace figtool

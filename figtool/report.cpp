/*
 * Formats messages as lines on standard error and makes names fit to print in them.
 */
#include "report.h"

#include <cstdio>

namespace figtool {

void report(std::string_view file, std::string_view message) {
    // A string_view need not end in a null byte, so each length is passed as the precision.
    std::fprintf(stderr, "figtool: %.*s: %.*s\n", static_cast<int>(file.size()), file.data(),
                 static_cast<int>(message.size()), message.data());
}

void report_at(std::string_view file, int64_t offset, std::string_view message) {
    std::fprintf(stderr, "figtool: %.*s: offset %lld: %.*s\n", static_cast<int>(file.size()),
                 file.data(), static_cast<long long>(offset), static_cast<int>(message.size()),
                 message.data());
}

void report_usage(std::string_view message) {
    std::fprintf(stderr, "figtool: %.*s\n", static_cast<int>(message.size()), message.data());
}

std::string printable(std::string_view name) {
    std::string out(name);
    // Without the cast, bytes from 0x80 up would be negative where char is signed and turn into
    // '?' too.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace figtool

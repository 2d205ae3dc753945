/*
 * Moves whole files in binary mode, so no byte is translated; failures are not reported.
 */
#include "file_bytes.h"

#include <fstream>
#include <iterator>

namespace test_support {

std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so a later reader finds the bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace test_support

// A whole file's bytes, read and written for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// The file's bytes; none when it cannot be read.
std::vector<uint8_t> file_bytes(const std::string& path);
// Makes the file hold exactly the bytes.
void put_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace test_support

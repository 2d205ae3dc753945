// Rewriting the header of a stored record in place, its slots untouched.
#pragma once

#include <cstdint>
#include <cstdio>

#include "records.h"

namespace figfile {

// Writes the 36 bytes of header at offset.
bool write_header(FILE* file, int64_t offset, const FIG_HEADER& header);

}  // namespace figfile

/*
 * Seeks to the stored header and overwrites it with a copy in file byte order, reporting failure
 * as false.
 */
#include "header_write.h"

#include "byte_order.h"
#include "figfile.h"

namespace figfile {

bool write_header(FILE* file, int64_t offset, const FIG_HEADER& header) {
    if (!seek(file, offset)) return false;
    const FIG_HEADER out = byte_order::in_file_order(header);
    return std::fwrite(&out, HEADER_SIZE, 1, file) == 1;
}

}  // namespace figfile

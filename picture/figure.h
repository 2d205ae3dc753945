// One stored figure as figtool handles it: its header, the elements in use
// (the slots up to the last one whose type is greater than 0) and where its
// record starts in the file.
#pragma once

#include <cstdint>
#include <vector>

#include "records.h"

namespace figtool {

struct Figure {
    FIG_HEADER header{};
    std::vector<FIG_DETAIL> elements;
    int64_t offset = -1;
};

}  // namespace figtool

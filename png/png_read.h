// PNG files read back through cairo, for the checks of the pictures the
// build draws; apart from the writer, so that a writer's user maps no cairo.
#pragma once

#include <optional>
#include <string>

#include "png_file.h"

namespace pictures {

// nullopt when the file cannot be read as a PNG.
std::optional<Image> read_png(const std::string& path);

}  // namespace pictures

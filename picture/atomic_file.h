// figtool's whole-file replacement is the one the editor's recovery write
// uses too.
#pragma once

#include "replace_file.h"

namespace figtool {

using AtomicFile = figfile::ReplaceFile;

}  // namespace figtool

// The desktop host: an SDL2 window titled "FIGURES EDITOR" showing the
// framebuffer at a whole-number scale, with the pointer and keyboard read
// through SDL2.
#pragma once

#include <memory>

#include "host.h"

namespace dev {

std::unique_ptr<Host> make_sdl_host();

}  // namespace dev

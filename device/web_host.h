// The web host: the framebuffer in a canvas of the page at a whole-number
// scale, the pointer and keyboard read from the browser's events, waits
// that give the browser its turn (Asyncify), figures files in the browser's
// storage.
#pragma once

#include <memory>

#include "host.h"

namespace dev {

std::unique_ptr<Host> make_web_host();

}  // namespace dev

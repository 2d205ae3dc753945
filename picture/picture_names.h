// The file names of the pictures of several figures, as `figtool export
// --all` names them in its folder (and the page names its downloads).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace figtool {

// A figure's name with anything but letters, digits, '-' and '_' as '_'; a
// name taken already (or empty) gets a number, -2, -3, ... Names are
// compared without case, so that pictures do not overwrite each other on a
// file system that ignores it. The number to try first is kept with each
// name taken, so that many figures of one name cost a look-up each rather
// than one per figure before them.
class PictureNames {
public:
    std::string next(std::string_view figure);

private:
    // Lower-cased, with the number the next figure of that name tries first.
    std::map<std::string, int> taken_;
};

}  // namespace figtool

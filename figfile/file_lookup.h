// Finding a figures file's name on a file system whose names keep the case
// of their letters, as a system whose names ignore case would find it: the
// one rule every way of naming an existing file (the command lines, the
// prompts, the page) follows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace figfile {

// A name looked for part by part: a part is the entry of that name if there
// is one, else the one entry whose name differs only in case, else, among
// several, the one whose name is the part upper-cased. path is the name as
// found (Missing: the parts found, then the rest as typed); Ambiguous names
// the candidates of the part that several entries match.
struct FoundFile {
    enum Result { Found, Missing, Ambiguous } result;
    std::string path;
    std::vector<std::string> candidates;
};
FoundFile find_file_ignoring_case(std::string_view typed);

}  // namespace figfile

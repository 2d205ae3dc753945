// Finding a typed file name on a file system whose names keep the case of
// their letters, as a system whose names ignore case would find it.
#include "file_lookup.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ascii_case.h"
#include "figfile.h"

namespace figfile {
namespace {

namespace fs = std::filesystem;

std::string joined(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    if (directory.back() == '/') return directory + std::string(name);
    return directory + "/" + std::string(name);
}

bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The entries of directory whose names equal name ignoring the case of the
// letters A to Z, in name order.
std::vector<std::string> matching_entries(const std::string& directory, std::string_view name) {
    std::vector<std::string> found;
    const std::string wanted(name);
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(directory.empty() ? "." : directory, error)) {
        const std::string entry_name = entry.path().filename().string();
        if (same_name(entry_name.c_str(), wanted.c_str(), Case::Ignored))
            found.push_back(entry_name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

FoundFile find_file_ignoring_case(std::string_view typed) {
    FoundFile found{FoundFile::Found, typed.starts_with('/') ? "/" : "", {}};
    for (size_t at = 0; at < typed.size();) {
        const size_t end = std::min(typed.find('/', at), typed.size());
        const std::string_view part = typed.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        std::string next = joined(found.path, part);
        // Each part is looked for once the parts before it were found.
        if (found.result == FoundFile::Found && !exists(next)) {
            const std::vector<std::string> matches = matching_entries(found.path, part);
            const std::string upper = ascii::upper_cased(part);
            if (matches.empty()) {
                found.result = FoundFile::Missing;
            } else if (matches.size() == 1) {
                next = joined(found.path, matches.front());
            } else if (std::find(matches.begin(), matches.end(), upper) != matches.end()) {
                next = joined(found.path, upper);
            } else {
                found.result = FoundFile::Ambiguous;
                found.candidates = matches;
                found.path = std::move(next);
                return found;
            }
        }
        found.path = std::move(next);
    }
    return found;
}

}  // namespace figfile

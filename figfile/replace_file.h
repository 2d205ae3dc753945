// A file replaced whole or not at all: the bytes go to a temporary file in
// the target's folder, which is flushed, synced and then renamed over the
// target. Until commit succeeds the target is untouched; a failure on the
// way removes the temporary file.
//
// Only a regular file is replaced, and only as it is: its mode, owner and
// group are kept (or nothing is replaced), a file of several hard links is
// refused rather than split from its other names, one that may not be
// written is refused, and a symbolic link is followed, so that the link
// stays and its target is replaced.
//
// The temporary file, ".<name>.part-_first" (or ".<name>.part-XXXXXX" when
// another writer holds that name), is locked while it is written; one left
// by a process that was killed (its lock is gone) is removed by the next
// replacement of the same file.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace figfile {

class ReplaceFile {
public:
    ReplaceFile() = default;
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;
    ~ReplaceFile();

    // Where open looks for the leftovers of the target's name: in the
    // whole folder, listed (for a figures file, whose leftover copy may be
    // large), or at the first name a temporary file is tried at (for a
    // picture, whose cost then stays the same however many files the
    // folder holds; a writer that finds that name held lists the folder).
    enum class Leftovers { Remove, AtTheFirstName };
    // Checks the target and creates the temporary file beside it. A new
    // file is given new_mode, or by default the mode a new file gets under
    // the umask. False on failure, with error() telling why.
    bool open(const std::string& target, Leftovers leftovers = Leftovers::Remove,
              std::optional<mode_t> new_mode = std::nullopt);
    FILE* stream() const { return stream_; }
    // Writes all the bytes at the temporary file's end in as few calls as
    // the system takes (after what the stream holds); false on failure,
    // with error() giving the reason of the call that failed.
    bool write(std::string_view bytes);
    enum class Sync { Yes, No };
    // Flushes, syncs (unless told not to: a picture can be made again, a
    // figures file cannot) and closes the temporary file, gives it the
    // target's mode, owner and group (a new file: its mode) and renames it
    // over the target, then syncs the folder. False on failure, with
    // error() telling why.
    bool commit(Sync sync = Sync::Yes);
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what, int error);

    std::string target_, temporary_, error_;
    FILE* stream_ = nullptr;
    bool existed_ = false;
    mode_t mode_ = 0;                  // an existing file's
    std::optional<mode_t> new_mode_;  // a new file's, when given
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// Removes the temporary files of replacements of folder/name whose writer
// is gone; with an empty name, those of every file in the folder.
void remove_leftovers(const std::filesystem::path& folder, const std::string& name = {});
// The temporary files of replacements in the folder, by the name of the
// file each would replace: the folder listed once for a run that writes
// many files there.
std::map<std::string, std::vector<std::filesystem::path>> temporary_files(
    const std::filesystem::path& folder);
// Removes a temporary file when its writer is gone.
void remove_if_abandoned(const std::filesystem::path& path);

// The name of a temporary file of a replacement of name (whose last six
// characters mkstemp fills in).
std::string temporary_name(const std::string& name);
// The name a replacement of name tries first for its temporary file.
std::string first_temporary_name(const std::string& name);

}  // namespace figfile

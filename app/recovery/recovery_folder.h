// The recovery folder: each running editor has its own files there,
// recovery-<id>.fig and recovery-<id>.lock, and holds an advisory lock on
// the latter while it runs; the lock goes with the process however it ends.
// A start takes over a file whose lock it can get: its editor is gone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The user's state folder for recovery files: $XDG_STATE_HOME/figed when
// that is an absolute path, else ~/.local/state/figed; empty without either.
std::filesystem::path default_recovery_folder();

// folder/<id><ending>.
std::filesystem::path recovery_path(const std::filesystem::path& folder, const std::string& id,
                                    const char* ending);

enum class LockFile { Any, New };

// The lock of an id, when no running editor holds it; -1 otherwise. A lock
// file removed (as stale) between the open and the lock no longer guards
// its id: the lock then counts only while its file is still the one opened.
// Never through a symbolic link; a New id's lock file is one no file
// claimed yet, made here.
int take_recovery_lock(const std::filesystem::path& folder, const std::string& id,
                       LockFile kind = LockFile::Any);

// Ids of the recovery files in the folder, the newest first.
std::vector<std::string> recovery_ids(const std::filesystem::path& folder);

// Removes the lock files of editors that ended with nothing to recover
// (never own_id's).
void remove_stale_locks(const std::filesystem::path& folder, const std::string& own_id);

// An id of this editor's own, locked, into id: its lock's descriptor, or
// -1 when none can be had.
int take_own_recovery_id(const std::filesystem::path& folder, std::string& id);

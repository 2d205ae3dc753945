// What the desktop host puts into its own environment before SDL starts,
// for the libraries SDL starts to read.
#pragma once

namespace dev {

// Where no session bus runs, an address of no known kind, so that the bus
// library does not launch one (a daemon that would outlive the editor).
void keep_from_launching_a_session_bus();

// Xlib reads the keyboard's compose table (dead keys, the Compose key) as
// the input method of an X display opens: several milliseconds of parsing at every start,
// unless it may keep the parsed table in a cache folder. Unless the user
// named one (XCOMPOSECACHE), the editor's own folder in the user's cache
// ($XDG_CACHE_HOME/figed/compose, else ~/.cache/figed/compose) is named,
// made (mode 0700) when missing. Xlib checks each cached table against its
// compose file and never trusts a folder of another user.
void use_compose_cache();

}  // namespace dev

// What the technician's screen needs of the system beyond sockets: random
// bytes for its token, its private folder, the line ends of its address, its
// descriptor limit, whether there is a desktop, and the user's browser.
// Made by system_posix.cpp or system_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace prncfg::ui {

// Fills `bytes` from the system's cryptographic generator (getrandom or
// /dev/urandom, BCryptGenRandom). False, with `reason` set, when it cannot:
// the screen then does not start, as a guessable token is no token.
bool FillRandom(uint8_t* bytes, size_t count, std::string& reason);

// Makes the folder `path`, which must not exist yet, open to this user
// alone whatever the umask (0700; on Windows the temporary folder's own
// access rules, which are the user's). False, with `reason`, when it cannot.
bool MakePrivateFolder(const std::filesystem::path& path, std::string& reason);

// From now on "\n" on stdout is written as it is: Windows' text mode would
// make it "\r\n", and a reader that takes the first line (head -1) would
// keep the "\r" in the token.
void WriteStdoutLinesAsLf();

// How many descriptors (files, sockets) this process may have open: the soft
// limit; SIZE_MAX where there is none to speak of (Windows' sockets).
size_t DescriptorLimit();

// True when a browser can be shown: a graphical session on Linux, always on
// Windows.
bool HasDesktop();

// Asks the desktop to open `url` in the user's browser and does not wait for
// it; false when that could not even be started. On Linux the address, which
// holds the token, goes on no command line, where every local user could read
// it: the browser is sent to a page in `folder`, readable by this user alone,
// that forwards it to the address. The page is removed with the folder.
bool OpenInBrowser(const std::string& url, const std::filesystem::path& folder);

}  // namespace prncfg::ui

#pragma once

#include <optional>
#include <string>

namespace relay {

// Where the client names its control port and keeps the cookie that opens
// it: a folder of ours in the user's local application data, which only the
// user can read.
struct ControlFiles {
  std::wstring portFile;
  std::wstring cookieFile;
};

// The two files' paths, with what an earlier client left there removed, so
// that only this launch's client can be read from them; none when the
// folder cannot be made.
std::optional<ControlFiles> freshControlFiles();

}  // namespace relay

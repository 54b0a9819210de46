#pragma once

#include <cstdint>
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

// The two files' paths for a client on the relay's port, named by that port
// so that copies on other relays never read them, with what an earlier
// client left there removed, so that only this launch's client can be read
// from them; none when the folder cannot be made or a file not removed.
std::optional<ControlFiles> freshControlFiles(std::uint16_t relayPort);

// Once its launch has ended: nothing of it is left to read.
void removeControlFiles(const ControlFiles& files);

}  // namespace relay

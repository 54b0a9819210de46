#pragma once

#include "browser/proxy_backup.h"
#include "helpers/relay_address.h"

namespace relay {

// The browser's settings send it to this relay: the proxy is on and its
// server value names the relay's address (the host's case aside).
bool pointsAtRelay(SettingsStore& store, const RelayAddress& relay);
// The server value names the relay, whether the proxy is on or not.
bool namesRelay(SettingsStore& store, const RelayAddress& relay);

}  // namespace relay

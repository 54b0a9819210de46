#pragma once

#include "browser/per_connection.h"
#include "browser/proxy_backup.h"

namespace relay {

// Puts the user's whole setting back: each connection's own first, then the
// plain values over it, exactly. Connections kept unreadably or not at all
// (an older version's copy, or out.reg alone) follow the plain values. The
// copy and the record go only once all that can come back has: on Failed
// they stay for the next try.
RestoreResult restoreUserSetting(SettingsStore& settings, ConnectionStore& connections);

}  // namespace relay

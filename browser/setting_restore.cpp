#include "browser/setting_restore.h"

namespace relay {

RestoreResult restoreUserSetting(SettingsStore& settings, ConnectionStore& connections) {
  const RestoreResult own =
      copyKept(settings) ? restoreConnections(settings, connections) : RestoreResult::NothingSaved;
  // The plain values come back whatever became of the connections'.
  const RestoreResult plain = restorePlainValues(settings);
  const bool connectionsFollow = own == RestoreResult::NothingSaved || own == RestoreResult::ConnectionsUnreadable;
  if (connectionsFollow && plain != RestoreResult::Failed) followPlainValues(settings, connections, false);
  if (own == RestoreResult::Failed || plain == RestoreResult::Failed) return RestoreResult::Failed;
  forgetRelaySetting(settings);
  if (plain == RestoreResult::NothingSaved) return plain;
  return own == RestoreResult::ConnectionsUnreadable ? own : RestoreResult::Restored;
}

}  // namespace relay

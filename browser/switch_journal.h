#pragma once

#include <cstdint>
#include <optional>

#include "browser/per_connection.h"
#include "browser/proxy_backup.h"
#include "helpers/relay_address.h"

namespace relay {

// Written before a switch or a switch back changes anything, cleared once it
// is done: a run cut short (a crash, a kill, a power cut) leaves it behind,
// so that the next run can finish what it began.
enum class SwitchUnderWay : std::uint32_t { None = 0, Start = 1, Stop = 2 };

struct SwitchNote {
  SwitchUnderWay step = SwitchUnderWay::None;
  // A step of a wrong type or an unknown one: the note is set aside.
  bool unreadable = false;
  // The relay a start was switching to.
  std::optional<RelayAddress> relay;
};

bool noteSwitch(SettingsStore& store, SwitchUnderWay step, const RelayAddress& relay);
bool clearSwitchNote(SettingsStore& store);
// None when the registry cannot be read.
std::optional<SwitchNote> readSwitchNote(SettingsStore& store);

enum class Recovery { Nothing, Finished, Failed };

// Finishes a switch that a run cut short, before anything else touches the
// settings: a stop under way puts the user's setting back unless the user
// has made a setting of their own since; a start under way
// whose relay setting is in place gets its record (the next stop switches
// back), otherwise its copy is stale and goes. A note that makes no sense is
// set aside, the kept copy put back only while the relay's setting is in
// place. Failed: the registry cannot be read, or the setting cannot be put
// back yet (the note stays).
Recovery recoverUnfinishedSwitch(SettingsStore& settings, ConnectionStore& connections, const RelayAddress& relay);

}  // namespace relay

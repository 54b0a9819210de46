#include "browser/switch_journal.h"

#include <string>

#include "browser/proxy_server.h"
#include "browser/relay_setting.h"
#include "browser/setting_restore.h"

namespace relay {
namespace {

constexpr std::uint32_t kDword = 4;   // REG_DWORD
constexpr std::uint32_t kString = 1;  // REG_SZ
constexpr std::wstring_view kStep = L"Step";
constexpr std::wstring_view kRelayHost = L"RelayHost";
constexpr std::wstring_view kRelayPort = L"RelayPort";

RegistryValue dwordValue(std::uint32_t n) {
  return {kDword,
          {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
           static_cast<std::uint8_t>(n >> 24)}};
}

bool dwordOf(const RegistryValue& value, std::uint32_t& n) {
  if (value.type != kDword || value.data.size() != 4) return false;
  n = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<std::uint32_t>(value.data[3]) << 24);
  return true;
}

RegistryValue stringOf(std::wstring_view text) {
  RegistryValue value{kString, {}};
  for (wchar_t c : text) value.data.insert(value.data.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
  value.data.insert(value.data.end(), {0, 0});
  return value;
}

std::optional<RelayAddress> relayOfNote(SettingsStore& store) {
  RegistryValue host;
  RegistryValue port;
  std::uint32_t number = 0;
  if (store.read(SettingsKey::Journal, kRelayHost, host) != SettingsStore::Read::Present ||
      store.read(SettingsKey::Journal, kRelayPort, port) != SettingsStore::Read::Present || !dwordOf(port, number) ||
      !portOfNumber(number)) {
    return std::nullopt;
  }
  const std::wstring text = stringValue(host);
  if (text.empty() || text.size() > RelayAddress::kHostMax) return std::nullopt;
  RelayAddress relay;
  text.copy(relay.host, text.size());
  relay.port = static_cast<std::uint16_t>(number);
  return relay;
}

// The start got as far as switching when its relay's setting is in place.
bool startSwitched(SettingsStore& settings, const SwitchNote& note, const RelayAddress& relay) {
  return pointsAtAnyRelay(settings, relay) || (note.relay && pointsAtRelay(settings, *note.relay));
}

// The settings are where a stop cut short left them, not a setting the user
// has made since: still on its way back, or the server still the relay's
// (out.reg turned the proxy off after the last record).
bool stopCutShort(SettingsStore& settings, const SwitchNote& note, const RelayAddress& relay) {
  return onTheWayBack(settings) || namesRelay(settings, relay) || namesRelay(settings, kShippedRelay) ||
         (note.relay && namesRelay(settings, *note.relay));
}

}  // namespace

bool noteSwitch(SettingsStore& store, SwitchUnderWay step, const RelayAddress& relay) {
  // The step last: a note without it was cut short and counts as none.
  return store.clear(SettingsKey::Journal) && store.write(SettingsKey::Journal, kRelayHost, stringOf(relay.host)) &&
         store.write(SettingsKey::Journal, kRelayPort, dwordValue(relay.port)) &&
         store.write(SettingsKey::Journal, kStep, dwordValue(static_cast<std::uint32_t>(step)));
}

bool clearSwitchNote(SettingsStore& store) { return store.clear(SettingsKey::Journal); }

std::optional<SwitchNote> readSwitchNote(SettingsStore& store) {
  RegistryValue step;
  SwitchNote note;
  switch (store.read(SettingsKey::Journal, kStep, step)) {
    case SettingsStore::Read::Absent:
      return note;
    case SettingsStore::Read::Failed:
      return std::nullopt;
    case SettingsStore::Read::Present:
      break;
  }
  std::uint32_t number = 0;
  const bool known = dwordOf(step, number) && (number == static_cast<std::uint32_t>(SwitchUnderWay::Start) ||
                                               number == static_cast<std::uint32_t>(SwitchUnderWay::Stop));
  if (!known) {
    note.unreadable = true;
    return note;
  }
  note.step = static_cast<SwitchUnderWay>(number);
  note.relay = relayOfNote(store);
  return note;
}

Recovery recoverUnfinishedSwitch(SettingsStore& settings, ConnectionStore& connections, const RelayAddress& relay) {
  const std::optional<SwitchNote> note = readSwitchNote(settings);
  if (!note) return Recovery::Failed;
  if (note->unreadable) {
    // Whatever it began, the user's copy is safe to put back only over the relay's setting.
    if (relaySettingInPlace(settings, relay)) {
      if (restoreUserSetting(settings, connections) == RestoreResult::Failed) return Recovery::Failed;
    } else {
      forgetRelaySetting(settings);
    }
    return clearSwitchNote(settings) ? Recovery::Finished : Recovery::Failed;
  }
  switch (note->step) {
    case SwitchUnderWay::None:
      return Recovery::Nothing;
    case SwitchUnderWay::Stop:
      // No copy left: the stop had put it back already; only its note stayed.
      // A setting the user made since is theirs: the copy is stale.
      if (!copyKept(settings) || !stopCutShort(settings, *note, relay)) {
        forgetRelaySetting(settings);
      } else if (restoreUserSetting(settings, connections) == RestoreResult::Failed) {
        return Recovery::Failed;
      }
      break;
    case SwitchUnderWay::Start:
      if (startSwitched(settings, *note, relay)) {
        if (!recordRelaySetting(settings)) return Recovery::Failed;
      } else {
        forgetRelaySetting(settings);
      }
      break;
  }
  return clearSwitchNote(settings) ? Recovery::Finished : Recovery::Failed;
}

}  // namespace relay

// The bootstrap a stand-in plays on its control port: Tor's phases, which of
// them it goes through as socks.txt asks, and the status lines Tor 0.4.9
// sends for them (STATUS_CLIENT events and the bootstrap-phase answer).
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/fake_tor/play_file.h"

namespace fake_tor {

struct Phase {
  int progress;
  const char* tag;
  const char* summary;
};

// Tor's own table, without the pluggable transports' and proxies' phases.
inline constexpr Phase kStarting = {0, "starting", "Starting"};
inline constexpr Phase kTorPhases[] = {
    {5, "conn", "Connecting to a relay"},
    {10, "conn_done", "Connected to a relay"},
    {14, "handshake", "Handshaking with a relay"},
    {15, "handshake_done", "Handshake with a relay done"},
    {20, "onehop_create", "Establishing an encrypted directory connection"},
    {25, "requesting_status", "Asking for networkstatus consensus"},
    {30, "loading_status", "Loading networkstatus consensus"},
    {40, "loading_keys", "Loading authority key certs"},
    {45, "requesting_descriptors", "Asking for relay descriptors"},
    {50, "loading_descriptors", "Loading relay descriptors"},
    {75, "enough_dirinfo", "Loaded enough directory info to build circuits"},
    {80, "ap_conn", "Connecting to a relay to build circuits"},
    {85, "ap_conn_done", "Connected to a relay to build circuits"},
    {89, "ap_handshake", "Finishing handshake with a relay to build circuits"},
    {90, "ap_handshake_done", "Handshake finished with a relay to build circuits"},
    {95, "circuit_create", "Establishing a Tor circuit"},
    {100, "done", "Done"},
};
// The phases played unless socks.txt names another.
inline constexpr int kUsualProgress[] = {5, 10, 50, 75, 90, 100};
inline constexpr int kDone = 100;

// A reason Tor gives for a failed connection to a relay, with the system's words.
struct ProblemReason {
  const char* reason;
  const char* warning;
};
inline constexpr ProblemReason kProblemReasons[] = {
    {"CONNECTREFUSED", "Connection refused"},
    {"NOROUTE", "Network is unreachable"},
    {"TIMEOUT", "Connection timed out"},
    // A TLS handshake that the other side ends.
    {"IOERROR", "Connection reset by peer"},
};
inline constexpr const char* kUnknownWarning = "Unknown error";
// The relay a problem names: its fingerprint and address.
inline constexpr const char* kProblemHostId = "3F8E2B6C1D0A94E7B5C3A2F1E0D9C8B7A6F5E4D3";
inline constexpr const char* kProblemHostAddr = "127.0.0.1:5001";
// Tor reports each problem, recommending a warning from the tenth.
struct ProblemCount {
  int count;
  const char* recommendation;
};
inline constexpr ProblemCount kProblemsReported[] = {{1, "ignore"}, {10, "warn"}};

inline constexpr long long kDefaultStepMs = 5;

struct BootstrapPlay {
  long long stepMs = kDefaultStepMs;
  int stopAt = kDone;
  std::string warnReason;  // empty: no problem reported at the stop
  int closeAt = -1;        // none
  std::string routineReason;  // empty: no problem reported on the way
  std::string authPlay;       // empty: Tor's own ways in (control_session.h)
};

inline BootstrapPlay bootstrap_play(const PlayFile& file) {
  BootstrapPlay play;
  play.stepMs = file.number("bootstrap_step_ms", kDefaultStepMs);
  play.stopAt = static_cast<int>(file.number("bootstrap_stop_at", kDone));
  play.warnReason = file.text("bootstrap_warn");
  play.closeAt = static_cast<int>(file.number("control_close_at", -1));
  play.routineReason = file.text("bootstrap_routine");
  play.authPlay = file.text("control_auth");
  return play;
}

// In order: the usual phases up to the stop, and the stop and the close
// themselves where they are phases of Tor's.
inline std::vector<Phase> played_phases(const BootstrapPlay& play) {
  std::vector<Phase> played;
  for (const Phase& phase : kTorPhases) {
    if (phase.progress > play.stopAt) break;
    bool usual = false;
    for (int progress : kUsualProgress) usual = usual || progress == phase.progress;
    if (usual || phase.progress == play.stopAt || phase.progress == play.closeAt) played.push_back(phase);
  }
  return played;
}

// "NOTICE BOOTSTRAP PROGRESS=..." as Tor reports the phase reached.
inline std::string progress_status(const Phase& phase) {
  return std::string("NOTICE BOOTSTRAP PROGRESS=") + std::to_string(phase.progress) + " TAG=" + phase.tag +
         " SUMMARY=\"" + phase.summary + "\"";
}

// "WARN BOOTSTRAP PROGRESS=..." as Tor reports a problem while at phase.
inline std::string problem_status(const Phase& phase, const std::string& reason, const ProblemCount& count) {
  const char* warning = kUnknownWarning;
  for (const ProblemReason& known : kProblemReasons) {
    if (reason == known.reason) warning = known.warning;
  }
  return std::string("WARN BOOTSTRAP PROGRESS=") + std::to_string(phase.progress) + " TAG=" + phase.tag +
         " SUMMARY=\"" + phase.summary + "\" WARNING=\"" + warning + "\" REASON=" + reason +
         " COUNT=" + std::to_string(count.count) + " RECOMMENDATION=" + count.recommendation + " HOSTID=\"" +
         kProblemHostId + "\" HOSTADDR=\"" + kProblemHostAddr + "\"";
}

}  // namespace fake_tor

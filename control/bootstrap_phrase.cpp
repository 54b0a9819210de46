#include "control/bootstrap_phrase.h"

#include <cstdint>

#include "resources/text_fill.h"
#include "resources/bootstrap_texts.h"

namespace relay {
namespace {

struct Phase {
  std::string_view tag;
  const wchar_t* words;
};

// Every tag of Tor 0.4's bootstrap, in the order Tor goes through them.
constexpr Phase kPhases[] = {
    {"starting", texts::kPhaseStarting},
    {"conn_pt", texts::kPhaseConnectingTransport},
    {"conn_done_pt", texts::kPhaseConnectedTransport},
    {"conn_proxy", texts::kPhaseConnectingProxy},
    {"conn_done_proxy", texts::kPhaseConnectedProxy},
    {"conn", texts::kPhaseConnectingRelay},
    {"conn_done", texts::kPhaseConnectedRelay},
    {"handshake", texts::kPhaseHandshaking},
    {"handshake_done", texts::kPhaseHandshakeDone},
    {"onehop_create", texts::kPhaseDirectoryLink},
    {"requesting_status", texts::kPhaseLoadingDirectory},
    {"loading_status", texts::kPhaseLoadingDirectory},
    {"loading_keys", texts::kPhaseLoadingCertificates},
    {"requesting_descriptors", texts::kPhaseLoadingRelayInfo},
    {"loading_descriptors", texts::kPhaseLoadingRelayInfo},
    {"enough_dirinfo", texts::kPhaseEnoughDirectory},
    {"ap_conn_pt", texts::kPhaseConnectingTransport},
    {"ap_conn_done_pt", texts::kPhaseConnectedTransport},
    {"ap_conn_proxy", texts::kPhaseConnectingProxy},
    {"ap_conn_done_proxy", texts::kPhaseConnectedProxy},
    {"ap_conn", texts::kPhaseConnectingRelay},
    {"ap_conn_done", texts::kPhaseConnectedRelay},
    {"ap_handshake", texts::kPhaseHandshaking},
    {"ap_handshake_done", texts::kPhaseHandshakeDone},
    {"circuit_create", texts::kPhaseBuildingCircuit},
    {"done", texts::kPhaseDone},
};

}  // namespace

const wchar_t* phaseWords(std::string_view tag) {
  for (const Phase& phase : kPhases) {
    if (phase.tag == tag) return phase.words;
  }
  return texts::kPhaseOther;
}

std::wstring percentText(int progress) {
  std::wstring text(Number(static_cast<std::uint32_t>(progress)));
  text += L'%';
  return text;
}

}  // namespace relay

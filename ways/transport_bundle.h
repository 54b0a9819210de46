#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ways/bridge_line.h"

// The ways into the Tor network that Tor's Windows bundle offers beside its
// client: the pluggable transports and the built-in bridges of each, read
// from the bundle's pt_config.json, which every bundle release keeps current.
namespace relay {

// In the order they are tried: direct first, then the built-in bridges.
enum class Way { Direct, Snowflake, Obfs4, Meek };
inline constexpr std::size_t kWays = 4;

// "direct", "snowflake", "obfs4", "meek": the names shown and remembered.
std::string_view wayName(Way way);
std::optional<Way> wayOfName(std::string_view name);

struct BridgeWay {
  Way way = Way::Direct;
  // Tor's Bridge values, each of the way's transport.
  std::vector<BridgeLine> bridges;
  // The transport's program as the bundle names it ("lyrebird.exe"), in the
  // bundle's pluggable_transports folder.
  std::string program;
};

struct TransportBundle {
  // Every ClientTransportPlugin value, its folder filled in for Tor.
  std::vector<std::string> plugins;
  // The ways with built-in bridges and a plugin to carry them, in order.
  std::vector<BridgeWay> ways;
};

// The bundle beside the launched client, each way's transport program
// looked for in its folder.
struct BundleOffer {
  TransportBundle bundle;
  std::wstring folder;             // the pluggable_transports folder, ending in a backslash
  std::vector<bool> programFound;  // one for each of bundle.ways
};

// Where the bundle's transports lie: the folder pluggable_transports beside a
// client that is the program's own (beside it, or in tor\ beside it); none
// for a client found elsewhere.
std::optional<std::wstring> bundleFolder(std::wstring_view clientPath, std::wstring_view programFolder);

// ${pt_path} as Tor is given it: the folder itself where Tor can take it as
// it is (plain ASCII, no blank: Tor splits a plugin line at blanks), else
// relative to the client's working folder, which is the client's own.
std::string folderForTor(std::wstring_view folder);

// The most of pt_config.json read: today's file is some 10 KiB.
inline constexpr std::size_t kTransportConfigMax = 256 * 1024;

// From pt_config.json's bytes; `folderForTor` stands for ${pt_path} (the
// folder as Tor is to find it, ending in a backslash, without blanks or
// quotes). None when the file offers no way with bridges: a missing key, a
// wrong type, a line that cannot pass to Tor as it is.
std::optional<TransportBundle> readTransportBundle(std::string_view json, std::string_view folderForTor);

}  // namespace relay

#pragma once

#include <string_view>

// The fixed commands the program sends on Tor's control port, each with its
// line end. Authentication's commands are built in relay/tor_auth.h.
namespace relay::commands {

inline constexpr std::string_view kLineEnd = "\r\n";
// Asked first: which ways in Tor offers, and where its cookie lies.
inline constexpr std::string_view kProtocolInfo = "PROTOCOLINFO 1\r\n";
// The bootstrap's progress and problems from now on ...
inline constexpr std::string_view kWatchClientStatus = "SETEVENTS STATUS_CLIENT\r\n";
// ... and, where the program may change the way in, Tor's log as well (a
// transport's failures show only there) and the transports it launches.
inline constexpr std::string_view kWatchClientStatusAndLog =
    "SETEVENTS STATUS_CLIENT WARN NOTICE TRANSPORT_LAUNCHED\r\n";
// Whether the user's torrc has Tor use bridges of its own.
inline constexpr std::string_view kAskUseBridges = "GETCONF UseBridges\r\n";
// Back to the direct way, from bridges the program set.
inline constexpr std::string_view kUseDirect = "SETCONF UseBridges=0 Bridge\r\n";
// ... and where it stands already, since events start only now.
inline constexpr std::string_view kAskBootstrapPhase = "GETINFO status/bootstrap-phase\r\n";
// Right after authenticating: where the client's SOCKS port listens, in its own word.
inline constexpr std::string_view kAskSocksListeners = "GETINFO net/listeners/socks\r\n";

}  // namespace relay::commands

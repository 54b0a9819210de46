// How the face lets the Linux tor run the transports of Tor's Windows
// bundle: a ClientTransportPlugin line whose exec program is lyrebird.exe
// (absolute, or relative to the face's working folder) and whose file exists
// is turned into a Linux command that runs Debian's obfs4proxy or
// snowflake-client. A lyrebird.exe that does not exist is left as it is, so
// that the Linux tor reports its transport failing, as Windows Tor would.
//
// All text here is UTF-8; paths of the Windows side are Windows paths.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tor_face {

// What the face knows of its side.
struct TransportHost {
  // The folder a relative program is found from (the face's working folder).
  std::string working_folder;
  std::function<bool(const std::string& windows_path)> exists;
  // The Linux program and arguments standing for the lyrebird.exe at
  // windows_path, for one line's transports (e.g. "obfs4,meek_lite"), or
  // nothing when there is none. Lines with other transports get other
  // commands: tor runs lines with the same command as one process.
  std::function<std::optional<std::string>(const std::string& windows_path, const std::string& transports)>
      linux_command;
};

// The absolute Windows path of program when it names a file lyrebird.exe
// (any case); nothing for other programs and for Linux paths.
std::optional<std::string> lyrebird_path(std::string_view program, const std::string& working_folder);

// A ClientTransportPlugin value ("TRANSPORTS exec PROGRAM [ARGS]") with its
// program made a Linux command when it names an existing lyrebird.exe;
// nothing when the value stays as it is.
std::optional<std::string> rewrite_plugin_value(std::string_view value, const TransportHost& host);

// A torrc's text with each ClientTransportPlugin line's value rewritten.
std::string rewrite_torrc_plugins(std::string_view text, const TransportHost& host);

// A test's lyrebird.exe whose text holds this mark stands for one that keeps
// ending at once with status 2 (as lyrebird does on Windows 7).
inline constexpr std::string_view kKeepEndingMark = "quenvar-test-lyrebird: keep ending";

// The Linux programs behind lyrebird.exe.
struct LinuxTransports {
  std::string obfs4proxy = "/usr/bin/obfs4proxy";
  std::string snowflake_client = "/usr/bin/snowflake-client";
};

// The shell script that stands for the lyrebird.exe whose Linux path is
// lyrebird: it looks for the keep-ending mark at each start, then execs
// snowflake-client when tor asks for snowflake alone, else obfs4proxy.
std::string lyrebird_script(const std::string& lyrebird, const LinuxTransports& programs);

}  // namespace tor_face

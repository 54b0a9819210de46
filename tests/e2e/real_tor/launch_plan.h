// How the Windows face turns the command line it was given into the Linux
// tor's: Windows paths become Linux ones, a torrc goes through a translated
// copy, a control port with a cookie is added when none was asked for, and
// tor writes its control port's file where the face reads it (the face
// relays the port the program asked for).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tor_face {

// The Linux folder a drive letter stands for (its dosdevices entry), or
// nothing for a drive the prefix does not have.
using DriveRoot = std::function<std::optional<std::wstring>(wchar_t drive)>;

// True for "X:\..." and "X:/...".
bool is_windows_path(const std::wstring& text, size_t at = 0);

// A Windows path's Linux form; the path unchanged when its drive is unknown.
std::wstring linux_path(const std::wstring& path, const DriveRoot& root);

// Every Windows path in text turned into its Linux form. A path starts the
// text or follows blank space, a quote or '='; it runs to the closing quote
// when quoted, else to the next blank space.
std::wstring translate_paths(const std::wstring& text, const DriveRoot& root);

// The value of a tor option in a command line: any case, with or without
// leading dashes; the last one given counts.
std::optional<std::wstring> option_value(const std::vector<std::wstring>& args, const std::wstring& name);

// The face's own files, as Windows paths.
struct OwnFiles {
  std::wstring port_file;
  std::wstring cookie_file;
  std::wstring torrc_copy;
};

struct LaunchPlan {
  std::vector<std::wstring> args;     // the Linux tor's, paths translated
  std::wstring port_file;             // where tor writes its control port (Windows path)
  // Where the program asked for the control port's file: the face writes its
  // relay's port there.
  std::optional<std::wstring> program_port_file;
  std::wstring cookie_file;           // where tor writes the cookie (Windows path)
  std::optional<std::wstring> torrc;  // the torrc to copy translated into own.torrc_copy
  // The Windows process whose end the client was asked to follow: a Windows
  // process id means nothing to the Linux tor, so the face watches it.
  std::optional<unsigned long> owner;
};

// A ClientTransportPlugin value made one the Linux tor can run, or nothing
// when it stays as it is.
using PluginRewrite = std::function<std::optional<std::wstring>(const std::wstring& value)>;

// given: the face's arguments; torrc_beside: a torrc found beside the
// program, used when given names none with -f; plugins: applied to each
// ClientTransportPlugin value given, when set.
LaunchPlan plan_launch(const std::vector<std::wstring>& given, const std::optional<std::wstring>& torrc_beside,
                       const OwnFiles& own, const DriveRoot& root, const PluginRewrite& plugins = {});

}  // namespace tor_face

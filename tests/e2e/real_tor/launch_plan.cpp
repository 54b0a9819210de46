/*
 * Turns the face's arguments into the Linux tor's command line. plan_launch drops the owner
 * option, passes ClientTransportPlugin values through the rewrite, points -f and
 * ControlPortWriteToFile (and CookieAuthFile when absent) at the face's own files, and only at the
 * end translates paths. Because the translation comes last, the Windows paths kept in the plan
 * stay Windows ones. option_value decides both whether an option was given and which of its values
 * was last.
 */
#include "tests/e2e/real_tor/launch_plan.h"

#include <cwchar>
#include <cwctype>

namespace tor_face {

namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// True for what may come just before a path, so a drive-like run inside a word, such as "abcZ:\x",
// is left alone.
bool opens_path(wchar_t before) {
  return std::iswspace(before) || before == L'"' || before == L'\'' || before == L'=';
}

// Strips any leading '-', '+' or '/' and lowercases, so "--ControlPort" gives "controlport"; an
// argument made only of such signs gives an empty name.
std::wstring option_name(const std::wstring& arg) {
  size_t start = arg.find_first_not_of(L"-+/");
  std::wstring name = start == std::wstring::npos ? L"" : arg.substr(start);
  for (auto& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name;
}

// Matched as the exact argument, never through option_name, which would turn it into "f".
const wchar_t* const kTorrcSwitch = L"-f";
const wchar_t* const kOwnerOption = L"__owningcontrollerprocess";
const wchar_t* const kPluginOption = L"clienttransportplugin";

}  // namespace

// Needs at least three characters from at, and the drive must be an ASCII letter.
bool is_windows_path(const std::wstring& text, size_t at) {
  return at + 2 < text.size() && std::iswalpha(text[at]) && text[at] < 0x80 && text[at + 1] == L':' &&
         is_separator(text[at + 2]);
}

std::wstring linux_path(const std::wstring& path, const DriveRoot& root) {
  if (!is_windows_path(path)) return path;
  std::optional<std::wstring> folder = root(static_cast<wchar_t>(std::towlower(path[0])));
  if (!folder) return path;
  std::wstring out = *folder;
  while (!out.empty() && out.back() == L'/') out.pop_back();
  // Each run of separators is one '/': a torrc's quoted value doubles them.
  bool in_separator = false;
  for (size_t i = 2; i < path.size(); ++i) {
    if (is_separator(path[i])) {
      if (!in_separator) out += L'/';
      in_separator = true;
    } else {
      out += path[i];
      in_separator = false;
    }
  }
  return out;
}

std::wstring translate_paths(const std::wstring& text, const DriveRoot& root) {
  std::wstring out;
  size_t i = 0;
  while (i < text.size()) {
    if (is_windows_path(text, i) && (i == 0 || opens_path(text[i - 1]))) {
      // A quote just before the path makes it run to the same quote or to a line end, so blanks
      // inside it stay; otherwise it ends at the next blank, '\r' included.
      const wchar_t quote = i > 0 && (text[i - 1] == L'"' || text[i - 1] == L'\'') ? text[i - 1] : 0;
      size_t end = i;
      while (end < text.size() && (quote ? text[end] != quote && text[end] != L'\n' : !std::iswspace(text[end]))) ++end;
      out += linux_path(text.substr(i, end - i), root);
      i = end;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::optional<std::wstring> option_value(const std::vector<std::wstring>& args, const std::wstring& name) {
  std::optional<std::wstring> found;
  const std::wstring wanted = option_name(name);
  // Stops one short of the end, so a trailing name with no value finds nothing; a matched name
  // skips its value, so a value is never read as a name.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    const bool torrc_switch = name == kTorrcSwitch ? args[i] == kTorrcSwitch : option_name(args[i]) == wanted;
    if (torrc_switch) found = args[++i];
  }
  return found;
}

LaunchPlan plan_launch(const std::vector<std::wstring>& given, const std::optional<std::wstring>& torrc_beside,
                       const OwnFiles& own, const DriveRoot& root, const PluginRewrite& plugins) {
  LaunchPlan plan;
  std::vector<std::wstring> args;
  for (size_t i = 0; i < given.size(); ++i) {
    // Both the owner's name and its value stay out of args; wcstoul takes the leading decimal
    // digits, and gives 0 when there are none.
    if (option_name(given[i]) == kOwnerOption && i + 1 < given.size()) {
      plan.owner = std::wcstoul(given[++i].c_str(), nullptr, 10);
    } else if (plugins && option_name(given[i]) == kPluginOption && i + 1 < given.size()) {
      args.push_back(given[i]);
      const std::wstring& value = given[++i];
      args.push_back(plugins(value).value_or(value));
    } else {
      args.push_back(given[i]);
    }
  }

  // The torrc goes through a copy with Linux paths.
  plan.torrc = option_value(args, kTorrcSwitch);
  if (plan.torrc) {
    // Every -f value points at the copy, while plan.torrc keeps the last one given.
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == kTorrcSwitch) args[i + 1] = own.torrc_copy;
  } else if (torrc_beside) {
    plan.torrc = torrc_beside;
    args.insert(args.begin(), {kTorrcSwitch, own.torrc_copy});
  }

  // The face holds the client by its control port: one it can find.
  if (!option_value(args, L"ControlPort")) args.insert(args.end(), {L"ControlPort", L"auto"});
  // Tor writes its port for the face alone; the program's file is the face's to write.
  plan.program_port_file = option_value(args, L"ControlPortWriteToFile");
  // Every given value is replaced, but plan.program_port_file keeps the last one, still as a
  // Windows path.
  if (plan.program_port_file) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (option_name(args[i]) == L"controlportwritetofile") args[++i] = own.port_file;
  } else {
    args.insert(args.end(), {L"ControlPortWriteToFile", own.port_file});
  }
  plan.port_file = own.port_file;
  if (auto file = option_value(args, L"CookieAuthFile")) {
    plan.cookie_file = *file;
  } else {
    plan.cookie_file = own.cookie_file;
    args.insert(args.end(), {L"CookieAuthFile", own.cookie_file});
  }
  // Also appended when the last value given is anything but "1", so the last value read afterwards
  // is "1".
  if (option_value(args, L"CookieAuthentication") != L"1") args.insert(args.end(), {L"CookieAuthentication", L"1"});

  // An argument that is one path is one path, blanks and all.
  for (auto& arg : args) plan.args.push_back(is_windows_path(arg) ? linux_path(arg, root) : translate_paths(arg, root));
  return plan;
}

}  // namespace tor_face

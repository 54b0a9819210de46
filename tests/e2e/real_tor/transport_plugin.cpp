#include "tests/e2e/real_tor/transport_plugin.h"

#include <algorithm>
#include <vector>

#include "control/tor_control_words.h"

namespace tor_face {

namespace {

constexpr std::string_view kLyrebird = "lyrebird.exe";
constexpr std::string_view kPluginKey = "clienttransportplugin";
constexpr std::string_view kBlank = " \t";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive(std::string_view path) {
  return path.size() >= 3 && lower(path[0]) >= 'a' && lower(path[0]) <= 'z' && path[1] == ':' &&
         is_separator(path[2]);
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (size_t at = text.find_first_not_of(kBlank); at != std::string_view::npos;
       at = text.find_first_not_of(kBlank, at)) {
    const size_t end = std::min(text.find_first_of(kBlank, at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string single_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::optional<std::string> lyrebird_path(std::string_view program, const std::string& working_folder) {
  if (program.empty() || program.front() == '/') return std::nullopt;
  size_t name_at = program.find_last_of("\\/");
  name_at = name_at == std::string_view::npos ? 0 : name_at + 1;
  if (!same_ascii(program.substr(name_at), kLyrebird)) return std::nullopt;
  if (has_drive(program) || program.substr(0, 2) == "\\\\") return std::string(program);
  // The root of the working folder's drive.
  if (program.front() == '\\') return working_folder.substr(0, 2) + std::string(program);
  std::string folder = working_folder;
  while (!folder.empty() && is_separator(folder.back())) folder.pop_back();
  return folder + "\\" + std::string(program);
}

std::optional<std::string> rewrite_plugin_value(std::string_view value, const TransportHost& host) {
  const std::vector<std::string_view> words = words_of(value);
  if (words.size() < 3 || words[1] != "exec") return std::nullopt;
  const std::optional<std::string> path = lyrebird_path(words[2], host.working_folder);
  if (!path || !host.exists(*path)) return std::nullopt;
  const std::optional<std::string> command = host.linux_command(*path, std::string(words[0]));
  if (!command) return std::nullopt;
  std::string out = std::string(words[0]) + " exec " + *command;
  for (size_t i = 3; i < words.size(); ++i) out += " " + std::string(words[i]);
  return out;
}

std::string rewrite_torrc_plugins(std::string_view text, const TransportHost& host) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t next = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, next - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The line's own end, CRLF or LF, stays.
    const std::string_view ending = text.substr(at + line.size(), next + 1 - at - line.size());
    at = next + 1;

    const size_t key_at = std::min(line.find_first_not_of(kBlank), line.size());
    const size_t key_end = std::min(line.find_first_of(kBlank, key_at), line.size());
    const size_t value_at = std::min(line.find_first_not_of(kBlank, key_end), line.size());
    std::optional<std::string> rewritten;
    if (value_at < line.size() && same_ascii(line.substr(key_at, key_end - key_at), kPluginKey)) {
      std::string_view value = line.substr(value_at);
      // A quoted value is read with its escapes.
      std::optional<std::string> plain = value.front() == '"' ? relay::takeQuoted(value) : std::string(value);
      if (plain) rewritten = rewrite_plugin_value(*plain, host);
    }
    out += rewritten ? std::string(line.substr(0, value_at)) + *rewritten : std::string(line);
    out += ending;
  }
  return out;
}

std::string lyrebird_script(const std::string& lyrebird, const LinuxTransports& programs) {
  return "#!/bin/sh\n"
         "# lyrebird.exe of Tor's Windows bundle, as the Linux tor can run it.\n"
         "if grep -qsF " + single_quoted(std::string(kKeepEndingMark)) + " " + single_quoted(lyrebird) +
         "; then exit 2; fi\n"
         "if [ \"$TOR_PT_CLIENT_TRANSPORTS\" = snowflake ]; then exec " + single_quoted(programs.snowflake_client) +
         " \"$@\"; fi\n"
         "exec " + single_quoted(programs.obfs4proxy) + " \"$@\"\n";
}

}  // namespace tor_face

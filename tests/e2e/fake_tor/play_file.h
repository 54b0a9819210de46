// What a test asks of a stand-in: the file "socks.txt" beside it, lines of
// key=value (socks_play.h lists the keys), read once at the start.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/fake_tor/win_owners.h"

namespace fake_tor {

inline std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

inline std::wstring beside_self(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  DWORD len = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring file(path, len);
  return file.substr(0, file.find_last_of(L"\\/") + 1) + name;
}

// The lines of a file, line ends and trailing spaces taken off; none when
// there is no such file.
inline std::optional<std::vector<std::string>> file_lines(const std::wstring& path) {
  const UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string all;
  char chunk[1024];
  DWORD got = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) all.append(chunk, got);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class PlayFile {
 public:
  // The file beside this program; no file asks for nothing.
  static PlayFile beside_self() {
    PlayFile play;
    for (const std::string& line : file_lines(fake_tor::beside_self(L"socks.txt")).value_or(std::vector<std::string>{})) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) play.values_[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return play;
  }

  bool has(const char* key) const { return values_.count(key) != 0; }
  long long number(const char* key, long long absent) const { return has(key) ? atoll(text(key).c_str()) : absent; }
  std::string text(const char* key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? std::string() : found->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace fake_tor

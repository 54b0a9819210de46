#include "helpers/helper_search.h"

#include <initializer_list>

namespace relay {
namespace {

constexpr std::wstring_view kClientFile = L"tor.exe";
constexpr std::wstring_view kClientBundle = L"tor\\tor.exe";

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// "C:\..." or "\\server\share\...": anything else depends on the current
// directory or drive.
bool isAbsolute(std::wstring_view folder) {
  if (folder.size() >= 3 && isLetter(folder[0]) && folder[1] == L':' && isSeparator(folder[2])) return true;
  return folder.size() >= 3 && isSeparator(folder[0]) && isSeparator(folder[1]) && !isSeparator(folder[2]);
}

std::wstring_view unquoted(std::wstring_view entry) {
  while (!entry.empty() && entry.front() == L' ') entry.remove_prefix(1);
  while (!entry.empty() && entry.back() == L' ') entry.remove_suffix(1);
  if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') entry = entry.substr(1, entry.size() - 2);
  return entry;
}

bool usableClient(const std::wstring& path, const ProgramPlace& place, FileSystem& files) {
  return files.isFile(path) && !files.sameFile(path, place.file);
}

}  // namespace

std::wstring joinPath(std::wstring_view folder, std::wstring_view name) {
  std::wstring path(folder);
  if (!path.empty() && !isSeparator(path.back())) path += L'\\';
  path += name;
  return path;
}

std::wstring folderOf(std::wstring_view path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, cut + 1));
}

std::optional<std::wstring> findClient(const ProgramPlace& place, FileSystem& files) {
  if (isAbsolute(place.folder)) {
    for (std::wstring_view name : {kClientFile, kClientBundle}) {
      std::wstring beside = joinPath(place.folder, name);
      if (usableClient(beside, place, files)) return beside;
    }
  }
  std::wstring_view rest = place.searchPath;
  while (!rest.empty()) {
    const std::size_t end = rest.find(L';');
    const std::wstring_view folder = unquoted(rest.substr(0, end));
    rest = end == std::wstring_view::npos ? std::wstring_view{} : rest.substr(end + 1);
    if (!isAbsolute(folder)) continue;
    std::wstring candidate = joinPath(folder, kClientFile);
    if (usableClient(candidate, place, files)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::wstring> findScript(const ProgramPlace& place, std::wstring_view name, FileSystem& files) {
  if (!isAbsolute(place.folder)) return std::nullopt;
  std::wstring path = joinPath(place.folder, name);
  if (!files.isFile(path)) return std::nullopt;
  return path;
}

std::optional<std::wstring> findTorrc(const ProgramPlace& place, FileSystem& files) {
  if (!isAbsolute(place.folder)) return std::nullopt;
  for (std::wstring_view name : {L"torrc", L"tor\\torrc"}) {
    std::wstring path = joinPath(place.folder, name);
    if (files.isFile(path)) return path;
  }
  return std::nullopt;
}

std::wstring importCommandLine(std::wstring_view script) {
  std::wstring line = L"reg.exe import \"";
  line += script;
  line += L'"';
  return line;
}

}  // namespace relay

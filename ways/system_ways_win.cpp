/*
 * Finds the transport bundle beside a client the program owns, parses its pt_config.json and notes
 * for each bridge way whether its program file exists. It also stores and reloads, under the
 * program's key for the current user, the name of the way that last worked. bundleBeside chains
 * bundleFolder, readConfig and readTransportBundle, and any of them returning none ends the search
 * with none.
 */
#include "ways/system_ways_win.h"

#include <windows.h>

#include "helpers/program_files_win.h"
#include "helpers/program_key.h"
#include "win/handles_win.h"

namespace relay {
namespace {

constexpr const wchar_t* kConfigName = L"pt_config.json";
constexpr const wchar_t* kWayValue = L"WayIn";

// Reads the whole file only when it opens and is no larger than kTransportConfigMax. A read
// shorter than the size taken is trimmed to the bytes actually got.
std::optional<std::string> readConfig(const std::wstring& path) {
  const win::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file.valid() || !GetFileSizeEx(file.get(), &size) || size.QuadPart > static_cast<LONGLONG>(kTransportConfigMax)) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::optional<BundleOffer> SystemWays::bundleBeside(const std::wstring& clientPath) {
  const std::optional<std::wstring> folder = bundleFolder(clientPath, programPlace().folder);
  if (!folder) return std::nullopt;
  const std::optional<std::string> json = readConfig(*folder + kConfigName);
  if (!json) return std::nullopt;
  std::optional<TransportBundle> bundle = readTransportBundle(*json, folderForTor(*folder));
  if (!bundle) return std::nullopt;
  BundleOffer offer{std::move(*bundle), *folder, {}};
  for (const BridgeWay& way : offer.bundle.ways) {
    // programFound is filled in the same order as offer.bundle.ways, one flag per way. The program
    // name is printable ASCII, so it widens character by character.
    offer.programFound.push_back(files_.isFile(*folder + std::wstring(way.program.begin(), way.program.end())));
  }
  return offer;
}

std::optional<Way> SystemWays::rememberedWay() {
  wchar_t name[16];
  // RegGetValueW takes the buffer size in bytes, so 16 wide characters give 32. A longer stored
  // value makes the call fail, and no way is remembered.
  DWORD size = sizeof name;
  if (RegGetValueW(HKEY_CURRENT_USER, kProgramKey, kWayValue, RRF_RT_REG_SZ, nullptr, name, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::string ascii;
  // A character outside ASCII becomes '?', which matches no way name, so wayOfName gives none.
  for (const wchar_t* c = name; *c != L'\0'; ++c) ascii += *c < 0x80 ? static_cast<char>(*c) : '?';
  return wayOfName(ascii);
}

void SystemWays::rememberWay(Way way) {
  const std::string_view name = wayName(way);
  const std::wstring wide(name.begin(), name.end());
  // The size counts the terminating null, as REG_SZ values carry it.
  RegSetKeyValueW(HKEY_CURRENT_USER, kProgramKey, kWayValue, REG_SZ, wide.c_str(),
                  static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

}  // namespace relay

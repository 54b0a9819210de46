#include "client/control_files_win.h"

#include <windows.h>
#include <shlobj.h>

#include "resources/text_fill.h"

namespace relay {
namespace {

constexpr const wchar_t* kFolderName = L"\\Quenvar";
constexpr const wchar_t* kPortFileName = L"\\control-port-";
constexpr const wchar_t* kPortFileEnd = L".txt";
constexpr const wchar_t* kCookieFileName = L"\\control-auth-cookie-";

bool gone(const std::wstring& path) {
  return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::optional<ControlFiles> freshControlFiles(std::uint16_t relayPort) {
  wchar_t appData[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                              appData))) {
    return std::nullopt;
  }
  const std::wstring folder = std::wstring(appData) + kFolderName;
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return std::nullopt;
  const std::wstring port{std::wstring_view(Number(relayPort))};
  ControlFiles files{folder + kPortFileName + port + kPortFileEnd, folder + kCookieFileName + port};
  if (!gone(files.portFile) || !gone(files.cookieFile)) return std::nullopt;
  return files;
}

void removeControlFiles(const ControlFiles& files) {
  DeleteFileW(files.portFile.c_str());
  DeleteFileW(files.cookieFile.c_str());
}

}  // namespace relay

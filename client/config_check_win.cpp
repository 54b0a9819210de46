#include "client/config_check_win.h"

#include <windows.h>

#include <algorithm>

#include "helpers/helper_search.h"
#include "helpers/hidden_process_win.h"
#include "win/handles_win.h"

namespace relay {
namespace {

// Tor checks its configuration in well under a second; a slow disk or an
// emulator may take a few.
constexpr ULONGLONG kCheckMs = 10000;
constexpr DWORD kLookMs = 100;
constexpr UINT kEndedExitCode = 0;

// A file of its own in the user's temporary folder, gone once closed; the
// handle is inheritable, for the check to write to.
win::KernelHandle temporaryOutput() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"qvc", 0, name) == 0) return {};
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  return win::KernelHandle(CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

ULONGLONG sizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file, &size) ? static_cast<ULONGLONG>(size.QuadPart) : 0;
}

std::string readFromStart(HANDLE file) {
  std::string bytes(static_cast<std::size_t>(std::min<ULONGLONG>(sizeOf(file), kConfigCheckOutputMax)), '\0');
  DWORD got = 0;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
    return {};
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

ConfigCheck verifyClientConfig(const std::wstring& path, const std::wstring& commandLine, HostWindow& window) {
  ConfigCheck check;
  const win::KernelHandle output = temporaryOutput();
  if (!output.valid()) return check;
  DWORD error = 0;
  const win::KernelHandle process =
      startHidden(path, commandLine + L" --verify-config", folderOf(path), error, nullptr, output.get());
  if (!process.valid()) return check;
  const ULONGLONG deadline = GetTickCount64() + kCheckMs;
  const HANDLE objects[] = {process.get()};
  bool ended = false;
  while (!ended && msUntil(deadline) > 0 && sizeOf(output.get()) <= kConfigCheckOutputMax) {
    const DWORD nap = static_cast<DWORD>(std::min<ULONGLONG>(msUntil(deadline), kLookMs));
    ended = window.waitForAny(objects, 1, nap) == 0;
  }
  DWORD code = 0;
  if (!ended) {
    TerminateProcess(process.get(), kEndedExitCode);
  } else if (GetExitCodeProcess(process.get(), &code)) {
    check.ended = true;
    check.exitCode = code;
  }
  check.output = readFromStart(output.get());
  return check;
}

}  // namespace relay

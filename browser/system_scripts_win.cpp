#include "browser/system_scripts_win.h"

#include <cstdint>
#include <vector>

#include "browser/proxy_server.h"
#include "browser/registry_import_win.h"
#include "browser/registry_script.h"
#include "win/handles_win.h"

namespace relay {
namespace {

constexpr DWORD kImportTimeoutMs = kImportLimitSeconds * 1000;
// A script larger than this is no settings script; its relay is not read.
constexpr LONGLONG kScriptSizeLimit = 16 * 1024 * 1024;

win::KernelHandle openForReading(const std::wstring& path) {
  return win::KernelHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The start of a file, up to `size` bytes; 0 when it cannot be read.
DWORD readHead(const std::wstring& path, std::uint8_t* bytes, DWORD size) {
  const win::KernelHandle file = openForReading(path);
  DWORD got = 0;
  return file.valid() && ReadFile(file.get(), bytes, size, &got, nullptr) ? got : 0;
}

// The whole file; false when it cannot be read or is too large to be a script.
bool readWhole(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
  const win::KernelHandle file = openForReading(path);
  LARGE_INTEGER size{};
  if (!file.valid() || !GetFileSizeEx(file.get(), &size) || size.QuadPart > kScriptSizeLimit) return false;
  bytes.resize(static_cast<std::size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) {
    return false;
  }
  bytes.resize(got);
  return true;
}

}  // namespace

std::optional<std::wstring> SystemScripts::findScript(Script script) {
  return relay::findScript(programPlace(), scriptName(script), files_);
}

bool SystemScripts::isRegistryScript(const std::wstring& path) {
  std::uint8_t head[kScriptHeadBytes];
  const DWORD got = readHead(path, head, sizeof head);
  return got > 0 && looksLikeRegistryScript(head, got);
}

std::optional<RelayAddress> SystemScripts::relayAddress(const std::wstring& script) {
  std::vector<std::uint8_t> bytes;
  wchar_t server[kServerMax + 1];
  return readWhole(script, bytes) && proxyServerInScript(bytes.data(), bytes.size(), server)
             ? relayAddressFromProxyServer(server)
             : std::nullopt;
}

ImportResult SystemScripts::importScript(const std::wstring& path) {
  DWORD error = 0;
  const win::KernelHandle tool = startImport(path, error);
  if (!tool.valid()) return {ImportResult::Status::NotRun, error};
  importInFlight_ = tool.get();
  HANDLE waited = tool.get();
  const bool finished = window_.waitForAny(&waited, 1, kImportTimeoutMs) == 0;
  importInFlight_ = nullptr;
  return importOutcome(tool, finished);
}

void SystemScripts::finishImportInFlight() {
  if (importInFlight_ == nullptr) return;
  // One that does not finish in time must not land after the imports to come.
  if (window_.waitForAny(&importInFlight_, 1, kImportTimeoutMs) != 0) TerminateProcess(importInFlight_, 1);
}

}  // namespace relay

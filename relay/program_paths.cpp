#include "relay/program_paths.h"

namespace relay {

std::wstring besideProgram(std::wstring_view programFolder, std::wstring_view name, bool existsThere) {
  if (!existsThere || programFolder.empty()) return std::wstring(name);
  std::wstring path(programFolder);
  if (path.back() != L'\\') path += L'\\';
  path += name;
  return path;
}

std::wstring silentImportCommandLine(std::wstring_view script) {
  std::wstring line = L"regedit.exe /s \"";
  line += script;
  line += L'"';
  return line;
}

}  // namespace relay

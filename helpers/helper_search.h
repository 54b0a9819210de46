#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace relay {

// What the search needs to know of the files around it.
class FileSystem {
 public:
  // A file, not a folder.
  virtual bool isFile(const std::wstring& path) = 0;
  virtual bool sameFile(const std::wstring& a, const std::wstring& b) = 0;

 protected:
  ~FileSystem() = default;
};

struct ProgramPlace {
  std::wstring folder;      // ends with a backslash
  std::wstring file;        // the program's own file
  std::wstring searchPath;  // the system search path, folders separated by ';'
};

std::wstring joinPath(std::wstring_view folder, std::wstring_view name);
// The folder part of a full path, with its final backslash.
std::wstring folderOf(std::wstring_view path);

// The relay client: the file tor.exe beside the program, else tor\tor.exe
// beside it (the client's own bundle keeps its DLLs there), else the first on
// the search path. Never a relative folder (that would be the current
// directory), never a folder called tor.exe, never the program itself under
// that name.
std::optional<std::wstring> findClient(const ProgramPlace& place, FileSystem& files);

// A registry script: only the one beside the program.
std::optional<std::wstring> findScript(const ProgramPlace& place, std::wstring_view name, FileSystem& files);

// The user's own client configuration: `torrc` beside the program, else in
// the client's folder `tor\` beside it.
std::optional<std::wstring> findTorrc(const ProgramPlace& place, FileSystem& files);

// The registry console tool's command line that imports `script`.
std::wstring importCommandLine(std::wstring_view script);

}  // namespace relay

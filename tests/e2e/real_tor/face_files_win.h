// The face's files and texts: handles owned, whole files read and written,
// UTF-8 to and from the wide strings of Win32.
#pragma once

#include <windows.h>

#include <string>

namespace tor_face {

// Owns a file or process handle; null and INVALID_HANDLE_VALUE own nothing.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

 private:
  HANDLE h_;
};

std::wstring wide(const std::string& s);
std::string utf8(const std::wstring& w);

bool read_file(const std::wstring& path, std::string& out);
// Replaces the file, or appends to it with OPEN_ALWAYS.
bool write_file(const std::wstring& path, const std::string& data, DWORD disposition = CREATE_ALWAYS);
bool exists(const std::wstring& path);

}  // namespace tor_face

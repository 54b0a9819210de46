#pragma once

#include <string>

#include "helpers/helper_search.h"

namespace relay {

// Files as the helper search asks about them.
class SystemFileSystem final : public FileSystem {
 public:
  bool isFile(const std::wstring& path) override;
  bool sameFile(const std::wstring& a, const std::wstring& b) override;
};

// The program's own folder and file, and the system search path.
ProgramPlace programPlace();

}  // namespace relay

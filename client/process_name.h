#pragma once

#include <cstddef>

namespace relay {

// True when a process entry's executable name (a path or a bare name, ended by a
// zero or by the end of its buffer) names the relay client: the part after the
// last backslash or colon, with a-z upper-cased, is exactly "TOR.EXE".
bool isClientImage(const wchar_t* exeFile, std::size_t capacity);

}  // namespace relay

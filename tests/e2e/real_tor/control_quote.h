// A value as Tor's control port quotes it: in double quotes, with backslash
// and quote escaped.
#pragma once

#include <string>

namespace tor_face {

inline std::string control_quoted(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace tor_face

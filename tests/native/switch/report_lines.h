// A report's text split at its line breaks, for the tests of the reports.
#pragma once

#include <string>
#include <vector>

namespace report_lines {

using Lines = std::vector<std::wstring>;

inline Lines lines(const std::wstring& text) {
  Lines out;
  std::size_t start = 0;
  for (std::size_t cut; (cut = text.find(L'\r', start)) != std::wstring::npos; start = cut + 1) {
    out.push_back(text.substr(start, cut - start));
  }
  out.push_back(text.substr(start));
  return out;
}

}  // namespace report_lines

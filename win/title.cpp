#include "win/title.h"

namespace win {

std::wstring applicationTitle(std::wstring_view exePath, LowerCase lower) {
  const auto slash = exePath.find_last_of(L'\\');
  std::wstring_view name = slash == std::wstring_view::npos ? exePath : exePath.substr(slash + 1);
  name = name.substr(0, name.find(L'.'));
  std::wstring title(name);
  if (title.size() > 1) lower(title.data() + 1, title.size() - 1);
  return title;
}

}  // namespace win

#include "client/ansi_text_win.h"

#include <windows.h>

#include <string>

namespace relay {

bool readableInAnsi(std::wstring_view text) {
  if (text.empty()) return true;
  const int wide = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wide, nullptr, 0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault) return false;
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wide, narrow.data(), size, nullptr, &usedDefault);
  if (usedDefault) return false;
  const int back = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(), size, nullptr, 0);
  if (back != wide) return false;
  std::wstring roundTrip(static_cast<std::size_t>(back), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, narrow.data(), size, roundTrip.data(), back);
  return roundTrip == text;
}

}  // namespace relay

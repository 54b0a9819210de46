#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Filling the texts' % placeholders and writing numbers, shared by every
// text the program puts together.
namespace relay {

// Each % in `pattern` takes the next argument; appended to `text`.
void appendFilled(std::wstring& text, std::wstring_view pattern, std::initializer_list<std::wstring_view> args);
std::wstring fill(std::wstring_view pattern, std::initializer_list<std::wstring_view> args);

// By hand: the library's formatting would pull its whole printf into the exe.
// Hexadecimal numbers are written as Windows writes status codes: 0xC0000135.
// The digits live in the object: no string to build and free.
class Number {
 public:
  explicit Number(std::uint32_t n, std::uint32_t base = 10) {
    do {
      digits_[--first_] = L"0123456789ABCDEF"[n % base];
      n /= base;
    } while (n != 0 || (base == 16 && first_ > kSize - 8));
    if (base == 16) {
      digits_[--first_] = L'x';
      digits_[--first_] = L'0';
    }
  }
  operator std::wstring_view() const { return {digits_ + first_, kSize - first_}; }

 private:
  static constexpr std::size_t kSize = 12;
  wchar_t digits_[kSize];
  std::size_t first_ = kSize;
};

}  // namespace relay

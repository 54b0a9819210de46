#include "skin/skin_values.h"

#include "skin/skin_text.h"

namespace skin {
namespace {

constexpr std::size_t kMaxDigits = 5;
constexpr std::size_t kMaxFontName = 31;  // LOGFONT holds 32 characters with the terminator
constexpr int kMaxFontHeight = 200;
constexpr int kMaxChannel = 255;
constexpr std::size_t kHexColourLength = 7;

// The most items any value has; `count` counts every item, so a longer list
// still tells itself apart.
constexpr std::size_t kMaxItems = 4;
struct Items {
  std::string_view item[kMaxItems];
  std::size_t count = 0;
};

Items split(std::string_view text) {
  Items items;
  for (;;) {
    const auto comma = text.find(',');
    if (items.count < kMaxItems) items.item[items.count] = trim(text.substr(0, comma));
    ++items.count;
    if (comma == std::string_view::npos) return items;
    text.remove_prefix(comma + 1);
  }
}

// Exactly `count` numbers.
struct Numbers {
  int v[kMaxItems] = {};
};
std::optional<Numbers> parseNumbers(std::string_view text, std::size_t count) {
  const Items items = split(text);
  if (items.count != count) return std::nullopt;
  Numbers numbers;
  for (std::size_t i = 0; i < count; ++i) {
    const auto value = parseNumber(items.item[i]);
    if (!value) return std::nullopt;
    numbers.v[i] = *value;
  }
  return numbers;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int> parseNumber(std::string_view text) {
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxSkinNumber) return std::nullopt;
  return value;
}

std::optional<win::Rect> parseRect(std::string_view text) {
  const auto v = parseNumbers(text, 4);
  if (!v || v->v[2] == 0 || v->v[3] == 0) return std::nullopt;
  return win::Rect{v->v[0], v->v[1], v->v[0] + v->v[2], v->v[1] + v->v[3]};
}

std::optional<Margins> parseMargins(std::string_view text) {
  if (const auto v = parseNumbers(text, 2)) return Margins{v->v[0], 0, v->v[1], 0};
  if (const auto v = parseNumbers(text, 4)) return Margins{v->v[0], v->v[1], v->v[2], v->v[3]};
  return std::nullopt;
}

std::optional<std::pair<int, int>> parsePoint(std::string_view text) {
  const auto v = parseNumbers(text, 2);
  if (!v) return std::nullopt;
  return std::pair{v->v[0], v->v[1]};
}

std::optional<Colour> parseColour(std::string_view text) {
  if (!text.empty() && text.front() == '#') {
    if (text.size() != kHexColourLength) return std::nullopt;
    int channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
      const int high = hexDigit(text[1 + 2 * i]);
      const int low = hexDigit(text[2 + 2 * i]);
      if (high < 0 || low < 0) return std::nullopt;
      channels[i] = high * 16 + low;
    }
    return Colour{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
                  static_cast<std::uint8_t>(channels[2])};
  }
  const auto v = parseNumbers(text, 3);
  if (!v) return std::nullopt;
  for (int channel : v->v) {
    if (channel > kMaxChannel) return std::nullopt;
  }
  return Colour{static_cast<std::uint8_t>(v->v[0]), static_cast<std::uint8_t>(v->v[1]),
                static_cast<std::uint8_t>(v->v[2])};
}

std::optional<SkinFont> parseFont(std::string_view text) {
  static constexpr Choice<std::pair<bool, bool>> kStyles[] = {
      {"regular", {false, false}}, {"bold", {true, false}}, {"italic", {false, true}}, {"bolditalic", {true, true}}};
  const Items split3 = split(text);
  const auto& items = split3.item;
  if (split3.count != 3 || items[0].empty() || items[0].size() > kMaxFontName) return std::nullopt;
  for (char c : items[0]) {
    if (c < 0x20 || c > 0x7E) return std::nullopt;  // one byte, one character
  }
  const auto height = parseNumber(items[1]);
  const auto style = parseChoice(items[2], kStyles);
  if (!height || *height < 1 || *height > kMaxFontHeight || !style) return std::nullopt;
  // Printable ASCII, checked above: each byte widens to its character.
  std::wstring name(items[0].size(), L'\0');
  for (std::size_t i = 0; i < name.size(); ++i) name[i] = static_cast<wchar_t>(items[0][i]);
  return SkinFont{std::move(name), *height, style->first, style->second};
}

}  // namespace skin

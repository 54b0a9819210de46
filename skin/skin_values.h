#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "skin/skin.h"

namespace skin {

inline constexpr int kMaxSkinNumber = 65535;

// Values of the skin description.  Numbers are plain decimal, 0..65535;
// lists are comma separated with optional blanks around each item.
std::optional<int> parseNumber(std::string_view text);
// x,y,w,h with a positive width and height.
std::optional<win::Rect> parseRect(std::string_view text);
// left,right (a horizontal stretch) or left,top,right,bottom.
std::optional<Margins> parseMargins(std::string_view text);
// x,y
std::optional<std::pair<int, int>> parsePoint(std::string_view text);
// #RRGGBB or R,G,B.
std::optional<Colour> parseColour(std::string_view text);
// name,height,style with style regular|bold|italic|bolditalic.
std::optional<SkinFont> parseFont(std::string_view text);

template <typename Enum>
struct Choice {
  std::string_view word;
  Enum value;
};

// One of a fixed set of words.
template <typename Enum, std::size_t N>
std::optional<Enum> parseChoice(std::string_view text, const Choice<Enum> (&choices)[N]) {
  for (const auto& choice : choices) {
    if (choice.word == text) return choice.value;
  }
  return std::nullopt;
}

}  // namespace skin

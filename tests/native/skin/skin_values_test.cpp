#include "skin/skin_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct NumberCase {
  const char* text;
  std::optional<int> value;
};

TEST(SkinValues, Numbers) {
  const NumberCase cases[] = {{"0", 0},       {"7", 7},   {"00030", 30}, {"65535", 65535},   {"65536", {}},
                              {"100000", {}}, {"", {}},   {"-1", {}},    {"+1", {}},         {"1.5", {}},
                              {"0x10", {}},   {" 1", {}}, {"1a", {}},    {"99999999999", {}}};
  for (const auto& c : cases) EXPECT_EQ(skin::parseNumber(c.text), c.value) << '"' << c.text << '"';
}

struct RectCase {
  const char* text;
  std::optional<win::Rect> rect;
};

bool same(const std::optional<win::Rect>& a, const std::optional<win::Rect>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom);
}

TEST(SkinValues, Rects) {
  const RectCase cases[] = {
      {"0,0,18,18", win::Rect{0, 0, 18, 18}},
      {"18,36,18,20", win::Rect{18, 36, 36, 56}},
      {" 1 , 2 ,3, 4 ", win::Rect{1, 2, 4, 6}},
      {"0,0,0,5", {}},
      {"0,0,5,0", {}},
      {"1,2,3", {}},
      {"1,2,3,4,5", {}},
      {"1,,3,4", {}},
      {"1;2;3;4", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_TRUE(same(skin::parseRect(c.text), c.rect)) << '"' << c.text << '"';
}

struct MarginsCase {
  const char* text;
  bool ok;
  skin::Margins margins;
};

TEST(SkinValues, Margins) {
  const MarginsCase cases[] = {
      {"4,5", true, {4, 0, 5, 0}}, {"7,30,8,9", true, {7, 30, 8, 9}}, {"4", false, {}},
      {"1,2,3", false, {}},        {"1,2,3,4,5", false, {}},          {"a,b", false, {}},
  };
  for (const auto& c : cases) {
    const auto m = skin::parseMargins(c.text);
    ASSERT_EQ(m.has_value(), c.ok) << c.text;
    if (!m) continue;
    EXPECT_EQ(m->left, c.margins.left) << c.text;
    EXPECT_EQ(m->top, c.margins.top) << c.text;
    EXPECT_EQ(m->right, c.margins.right) << c.text;
    EXPECT_EQ(m->bottom, c.margins.bottom) << c.text;
  }
}

struct ColourCase {
  const char* text;
  std::optional<std::uint32_t> colorref;
};

TEST(SkinValues, ColoursInHexOrDecimalGiveColorrefs) {
  const ColourCase cases[] = {
      {"#FFFFFF", 0xFFFFFF},
      {"#123456", 0x563412},
      {"#c0c0C0", 0xC0C0C0},
      {"18,52,86", 0x563412},
      {"0,0,0", 0x000000},
      {"255,255,255", 0xFFFFFF},
      {"#12345", {}},
      {"#1234567", {}},
      {"#12345G", {}},
      {"123456", {}},
      {"256,0,0", {}},
      {"1,2", {}},
      {"#", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const auto colour = skin::parseColour(c.text);
    EXPECT_EQ(colour ? std::optional(colour->colorref()) : std::nullopt, c.colorref) << c.text;
  }
}

struct FontCase {
  const char* text;
  std::optional<skin::SkinFont> font;
};

TEST(SkinValues, Fonts) {
  const FontCase cases[] = {
      {"Arial,14,bold", skin::SkinFont{L"Arial", 14, true, false}},
      {"Arial,14,regular", skin::SkinFont{L"Arial", 14, false, false}},
      {"Tahoma, 11, italic", skin::SkinFont{L"Tahoma", 11, false, true}},
      {"MS Sans Serif,8,bolditalic", skin::SkinFont{L"MS Sans Serif", 8, true, true}},
      {"Arial,14,Bold", {}},
      {"Arial,14", {}},
      {",14,bold", {}},
      {"Arial,0,bold", {}},
      {"Arial,201,bold", {}},
      {"Arial,14,bold,italic", {}},
      {"A font name longer than LOGFONT holds,14,bold", {}},
      {"Ari\xC3\xA4l,14,bold", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(skin::parseFont(c.text), c.font) << c.text;
}

enum class Pick { One, Two };

TEST(SkinValues, ChoicesAreExactWords) {
  constexpr skin::Choice<Pick> choices[] = {{"one", Pick::One}, {"two", Pick::Two}};
  const std::pair<const char*, std::optional<Pick>> cases[] = {{"one", Pick::One}, {"two", Pick::Two}, {"One", {}},
                                                               {"on", {}},         {"", {}},           {"one ", {}}};
  for (const auto& [text, pick] : cases) EXPECT_EQ(skin::parseChoice(text, choices), pick) << text;
}

}  // namespace

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/menu_model.h"

namespace {

using Key = ui::MenuModel::Key;
using Outcome = ui::MenuModel::Outcome;

ui::MenuEntry item(const wchar_t* caption, const wchar_t* shortcut = L"") { return {caption, shortcut, 0}; }

// The tray menu: five items with a separator before the last.
ui::MenuModel trayMenu() {
  return ui::MenuModel({item(L"显示窗口"), item(L"启动代理"), item(L"停止代理"), item(L"关于本系统"), item(L"-"),
                        item(L"退出系统", L"Alt+F4")});
}

TEST(MenuModel, OpensWithTheFirstItemHighlighted) {
  auto menu = trayMenu();
  menu.open();
  EXPECT_EQ(menu.highlighted(), 0);
  EXPECT_EQ(menu.key(Key::Enter), Outcome::Choose);
}

struct KeysCase {
  std::vector<Key> keys;
  int highlighted;
};

class MenuKeysTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(MenuKeysTest, UpAndDownWrapAndPassOverTheSeparator) {
  auto menu = trayMenu();
  menu.open();
  for (Key k : GetParam().keys) menu.key(k);
  EXPECT_EQ(menu.highlighted(), GetParam().highlighted);
}

INSTANTIATE_TEST_SUITE_P(Sequences, MenuKeysTest,
                         ::testing::Values(KeysCase{{Key::Down}, 1}, KeysCase{{Key::Down, Key::Down, Key::Down}, 3},
                                           KeysCase{{Key::Down, Key::Down, Key::Down, Key::Down}, 5},  // skips 4
                                           KeysCase{{Key::Down, Key::Down, Key::Down, Key::Down, Key::Down}, 0},
                                           KeysCase{{Key::Up}, 5},                // wraps to the last
                                           KeysCase{{Key::Up, Key::Up}, 3},       // skips 4 going up
                                           KeysCase{{Key::Other, Key::Down}, 1}));

TEST(MenuModel, EscapeClosesWithoutChoosing) {
  auto menu = trayMenu();
  menu.open();
  EXPECT_EQ(menu.key(Key::Escape), Outcome::Close);
}

TEST(MenuModel, HighlightFollowsThePointerButNeverRestsOnTheSeparator) {
  auto menu = trayMenu();
  menu.open();
  EXPECT_EQ(menu.hover(3), Outcome::Redraw);
  EXPECT_EQ(menu.highlighted(), 3);
  EXPECT_EQ(menu.hover(4), Outcome::Nothing);
  EXPECT_EQ(menu.hover(-1), Outcome::Nothing);
  EXPECT_EQ(menu.highlighted(), 3);
  EXPECT_EQ(menu.release(5), Outcome::Choose);
  EXPECT_EQ(menu.release(4), Outcome::Nothing) << "the separator cannot be chosen";
  EXPECT_EQ(menu.release(-1), Outcome::Nothing);
}

TEST(MenuModel, MenuOfSeparatorsOnlyHasNoHighlight) {
  ui::MenuModel menu({item(L"-"), item(L"-")});
  menu.open();
  EXPECT_EQ(menu.highlighted(), -1);
  EXPECT_EQ(menu.key(Key::Down), Outcome::Nothing);
  EXPECT_EQ(menu.key(Key::Enter), Outcome::Nothing);
}

TEST(MenuGeometry, ItemsAreTwentyHighAndTheSeparatorFour) {
  auto menu = trayMenu();
  const ui::MenuMetrics metrics;
  const auto rects = ui::menuItemRects(menu.entries(), 120, metrics);
  ASSERT_EQ(rects.size(), 6u);
  EXPECT_EQ(rects[0].height(), 20);
  EXPECT_EQ(rects[4].height(), 4);
  EXPECT_EQ(rects[5].top, rects[4].bottom);
  EXPECT_EQ(ui::menuHeight(menu.entries(), metrics), 5 * 20 + 4 + 2 * metrics.border);
}

struct PlaceCase {
  const char* name;
  int x, y;
  win::Rect expected;
};

class PlaceMenuTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceMenuTest, InsideTheWorkArea) {
  const win::Rect work{0, 0, 1280, 760};  // a taskbar of 40 at the bottom
  const auto r = ui::placeMenu(GetParam().x, GetParam().y, {120, 108}, work);
  const auto& e = GetParam().expected;
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{e.left, e.top, e.right, e.bottom}));
}

INSTANTIATE_TEST_SUITE_P(
    Corners, PlaceMenuTest,
    ::testing::Values(PlaceCase{"top_left", 0, 0, {0, 0, 120, 108}}, PlaceCase{"middle", 600, 300, {600, 300, 720, 408}},
                      PlaceCase{"top_right", 1279, 5, {1160, 5, 1280, 113}},
                      PlaceCase{"bottom_left_above", 3, 700, {3, 592, 123, 700}},
                      PlaceCase{"tray_corner", 1270, 780, {1160, 652, 1280, 760}},  // cursor on the taskbar
                      PlaceCase{"just_fits_below", 10, 652, {10, 652, 130, 760}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(MenuGeometry, MenuTallerThanTheWorkAreaStartsAtItsTop) {
  const auto r = ui::placeMenu(10, 50, {100, 900}, {0, 0, 1280, 760});
  EXPECT_EQ(r.top, 0);
}

TEST(MenuCaption, AccessKeyMarker) {
  int key = -2;
  EXPECT_EQ(ui::menuCaptionText(L"最小化(&N)", &key), L"最小化(N)");
  EXPECT_EQ(key, 4);
  EXPECT_EQ(ui::menuCaptionText(L"显示窗口", &key), L"显示窗口");
  EXPECT_EQ(key, -1);
  EXPECT_EQ(ui::menuCaptionText(L"A&&B", &key), L"A&B");
  EXPECT_EQ(key, -1);
}

// The system menu of a normal window, as the frame builds it.
std::vector<ui::MenuEntry> systemMenuEntries() {
  return {item(L"最小化(&N)"), item(L"最大化(&X)"), item(L"卷起(&L)"), item(L"最小化到系统托盘区(&T)"), item(L"-"),
          item(L"关闭(&C)", L"Alt+F4")};
}

struct AccessKeyCase {
  const char* name;
  std::vector<ui::MenuEntry> entries;
  std::vector<wchar_t> typed;
  Outcome last;
  int highlighted;
};

class AccessKeyTest : public ::testing::TestWithParam<AccessKeyCase> {};

TEST_P(AccessKeyTest, ChoosesOrCycles) {
  ui::MenuModel menu(GetParam().entries);
  menu.open();
  Outcome outcome = Outcome::Nothing;
  for (wchar_t ch : GetParam().typed) outcome = menu.accessKey(ch);
  EXPECT_EQ(outcome, GetParam().last);
  EXPECT_EQ(menu.highlighted(), GetParam().highlighted);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AccessKeyTest,
    ::testing::Values(
        AccessKeyCase{"first_item", systemMenuEntries(), {L'N'}, Outcome::Choose, 0},
        AccessKeyCase{"lower_case_letter", systemMenuEntries(), {L'x'}, Outcome::Choose, 1},
        AccessKeyCase{"to_tray", systemMenuEntries(), {L'T'}, Outcome::Choose, 3},
        AccessKeyCase{"close_after_the_separator", systemMenuEntries(), {L'C'}, Outcome::Choose, 5},
        AccessKeyCase{"no_such_key", systemMenuEntries(), {L'Q'}, Outcome::Nothing, 0},
        AccessKeyCase{"menu_without_keys", {item(L"显示窗口"), item(L"退出系统")}, {L'X'}, Outcome::Nothing, 0},
        AccessKeyCase{"escaped_ampersand_is_no_key", {item(L"A&&B"), item(L"&C")}, {L'B'}, Outcome::Nothing, 0},
        AccessKeyCase{"shared_key_moves_on", {item(L"&Apple"), item(L"-"), item(L"&Avocado"), item(L"&Bee")},
                      {L'A'}, Outcome::Redraw, 2},
        AccessKeyCase{"shared_key_wraps", {item(L"&Apple"), item(L"-"), item(L"&Avocado"), item(L"&Bee")},
                      {L'a', L'a'}, Outcome::Redraw, 0},
        AccessKeyCase{"digit", {item(L"One"), item(L"&2 Two")}, {L'2'}, Outcome::Choose, 1}),
    [](const auto& param) { return std::string(param.param.name); });

// A stand-in for a font of the given character height: ideographs as wide as
// it is high, other characters half as wide.
std::function<int(const std::wstring&)> fontOfHeight(int height) {
  return [height](const std::wstring& text) {
    int width = 0;
    for (wchar_t ch : text) width += ch >= 0x2E80 ? height : height / 2;
    return width;
  };
}

struct WidthCase {
  const char* name;
  std::vector<ui::MenuEntry> entries;
  ui::MenuMetrics metrics;
  int height;
};

class MenuWidthTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(MenuWidthTest, WidestCaptionAndShortcutFitExactly) {
  const auto& c = GetParam();
  const auto measure = fontOfHeight(c.height);
  const int width = ui::menuWidth(c.entries, c.metrics, measure, 100);
  const auto rects = ui::menuItemRects(c.entries, width, c.metrics);
  int tightest = width;
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    const auto& entry = c.entries[i];
    if (entry.isSeparator()) continue;
    int needed = measure(ui::menuCaptionText(entry.caption, nullptr));
    if (!entry.shortcut.empty()) needed += c.metrics.shortcutGap + measure(entry.shortcut);
    const int room = ui::menuTextRect(rects[i], c.metrics).width();
    EXPECT_GE(room, needed) << "item " << i;
    tightest = std::min(tightest, room - needed);
  }
  // No wider than the widest item needs, unless the least width rules.
  EXPECT_TRUE(tightest == 0 || width == 100) << "width " << width << ", spare " << tightest;
}

ui::MenuMetrics skinned() {
  ui::MenuMetrics m;
  m.border = 3;
  m.textLeft = 24;
  m.textRight = 14;  // a right inset wider than the plain look's
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuWidthTest,
    ::testing::Values(WidthCase{"system_plain_14", systemMenuEntries(), ui::MenuMetrics{}, 14},
                      WidthCase{"system_skinned_14", systemMenuEntries(), skinned(), 14},
                      WidthCase{"system_skinned_12", systemMenuEntries(), skinned(), 12},
                      WidthCase{"system_skinned_20", systemMenuEntries(), skinned(), 20},
                      WidthCase{"system_plain_24", systemMenuEntries(), ui::MenuMetrics{}, 24},
                      WidthCase{"tray_skinned_14",
                                {item(L"显示窗口"), item(L"启动代理"), item(L"停止代理"), item(L"关于本系统"), item(L"-"),
                                 item(L"退出系统", L"Alt+F4")},
                                skinned(), 14},
                      WidthCase{"tray_plain_20",
                                {item(L"显示窗口"), item(L"启动代理"), item(L"停止代理"), item(L"关于本系统"), item(L"-"),
                                 item(L"退出系统", L"Alt+F4")},
                                ui::MenuMetrics{}, 20},
                      WidthCase{"short_menu_keeps_least_width", {item(L"A")}, skinned(), 14}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(MenuGeometry, TextRectKeepsTheInsets) {
  const win::Rect r = ui::menuTextRect({3, 23, 203, 43}, skinned());
  EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({27, 23, 189, 43}));
}

}  // namespace

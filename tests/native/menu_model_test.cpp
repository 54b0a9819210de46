#include <gtest/gtest.h>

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

}  // namespace

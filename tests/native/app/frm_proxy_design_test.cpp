#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frm_proxy_design.h"
#include "resources/usage_text.h"
#include "ui/message_layout.h"

namespace {

TEST(MainWindowDesign, TabOrderIsStartExitStop) {
  std::vector<std::wstring> captions;
  for (const auto& b : design::buttonsInTabOrder()) captions.emplace_back(b.caption);
  EXPECT_EQ(captions, (std::vector<std::wstring>{L"启动代理", L"退出系统", L"停止代理"}));
}

TEST(MainWindowDesign, RowIsCentredInTheClientArea) {
  const auto& row = design::kButtons;
  EXPECT_EQ(row.front().left, 41);
  EXPECT_EQ(design::kClientWidth - (row.back().left + row.back().width), 42);
  for (std::size_t i = 1; i < row.size(); ++i) EXPECT_EQ(row[i].left - (row[i - 1].left + row[i - 1].width), 5);
}

struct BoundsCase {
  int skinHeight;
  int textHeight;
  win::Rect start;
};

class ButtonBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ButtonBoundsTest, SkinHeightAndScaling) {
  const auto r = design::buttonBounds(design::kButtons[0], GetParam().skinHeight, GetParam().textHeight);
  const auto& want = GetParam().start;
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.width(), r.height()}),
            (std::vector<int>{want.left, want.top, want.width(), want.height()}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonBoundsTest,
                         ::testing::Values(BoundsCase{20, 12, {41, 198, 140, 218}},   // skinned: 99 by 20
                                           BoundsCase{0, 12, {41, 198, 140, 223}},    // plain: 99 by 25
                                           BoundsCase{20, 15, {51, 248, 175, 268}},   // 125 %: lengths scale
                                           BoundsCase{0, 24, {82, 396, 280, 446}}));  // 200 %

TEST(MainWindowDesign, ScalingRoundsLikeMulDiv) {
  EXPECT_EQ(design::scaled(390, 12), 390);
  EXPECT_EQ(design::scaled(390, 15), 488);  // 487.5 rounds up
  EXPECT_EQ(design::scaled(228, 16), 304);
  EXPECT_EQ(design::scaled(5, 13), 5);      // 5.42
  EXPECT_EQ(design::scaled(-6, 13), -7);    // 6.5 away from zero
}

TEST(UsageText, SixLinesAsStored) {
  const std::wstring text = texts::usageText();
  const auto lines = ui::splitLines(text);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], L"使用说明：");
  EXPECT_EQ(lines[1].substr(0, 5), L"\u3000\u3000先运行");
  EXPECT_NE(lines[1].find(L"127.0.0.1:9050代理服务器"), std::wstring_view::npos);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 7), L"就没有此问题。");
  EXPECT_TRUE(lines[2].empty());
  EXPECT_EQ(lines[3], std::wstring(18, L' '));
  EXPECT_EQ(lines[4], std::wstring(26, L' ') + L"Url:" + texts::kMakerWeb);
  EXPECT_EQ(lines[5], std::wstring(25, L' ') + L"Mail:" + texts::kMakerMail);
  EXPECT_EQ(text.find(L'\n', text.find(L"Mail:")), std::wstring::npos) << "no break after the last line";
}

}  // namespace

namespace {

struct CentreCase {
  win::Rect desktop;
  int width, height;
  int x, y;
};

class DesktopCentreTest : public ::testing::TestWithParam<CentreCase> {};

TEST_P(DesktopCentreTest, CentredNeverAboveOrLeftOfTheCorner) {
  const auto& c = GetParam();
  const auto p = win::centredIn(c.desktop, c.width, c.height);
  EXPECT_EQ(p.x, c.x);
  EXPECT_EQ(p.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopCentreTest,
                         ::testing::Values(CentreCase{{0, 0, 1280, 800}, 404, 265, 438, 267},
                                           // two monitors side by side, the second one taller
                                           CentreCase{{0, 0, 3200, 1200}, 404, 265, 1398, 467},
                                           // a monitor left of and above the primary one
                                           CentreCase{{-1920, -200, 1280, 1024}, 404, 265, -522, 279},
                                           // a desktop smaller than the window
                                           CentreCase{{0, 0, 300, 200}, 404, 265, 0, 0},
                                           CentreCase{{-100, -50, 200, 150}, 404, 265, -100, -50}));

}  // namespace

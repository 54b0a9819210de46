#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/message_layout.h"

namespace {

struct SplitCase {
  const wchar_t* text;
  std::vector<std::wstring> lines;
};

class SplitLinesTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, BreaksOnlyAtCarriageReturnOrLineFeed) {
  std::vector<std::wstring> lines;
  for (auto line : ui::splitLines(GetParam().text)) lines.emplace_back(line);
  EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitLinesTest,
    ::testing::Values(SplitCase{L"", {L""}}, SplitCase{L"one line, however long it is", {L"one line, however long it is"}},
                      SplitCase{L"a\rb", {L"a", L"b"}}, SplitCase{L"a\nb", {L"a", L"b"}},
                      SplitCase{L"a\r\nb", {L"a", L"b"}}, SplitCase{L"a\n\rb", {L"a", L"", L"b"}},
                      SplitCase{L"a\r\rb", {L"a", L"", L"b"}}, SplitCase{L"end\r", {L"end", L""}},
                      SplitCase{L"\u3000\u3000x\r\u6d4f\r\u89c8", {L"\u3000\u3000x", L"\u6d4f", L"\u89c8"}},
                      SplitCase{L"tab\tstays", {L"tab\tstays"}}));

ui::MessageMetrics screen(std::vector<int> widths) {
  ui::MessageMetrics m;
  m.lineWidths = std::move(widths);
  m.lineHeight = 14;
  m.icon = {32, 32};
  m.button = {75, 23};
  m.frame = {8, 30};
  m.monitor = {0, 0, 1280, 800};
  m.workArea = {0, 0, 1280, 760};
  return m;
}

TEST(MessageLayout, IconLeftTextRightButtonCentredBelow) {
  const auto m = screen({200, 300, 120});
  const auto layout = ui::layoutMessage(m);
  EXPECT_LT(layout.icon.right, layout.text.left);
  EXPECT_EQ(layout.text.width(), 300);
  EXPECT_EQ(layout.text.height(), 3 * 14);
  EXPECT_GE(layout.button.top, layout.text.bottom);
  EXPECT_GE(layout.button.top, layout.icon.bottom);
  const int clientWidth = layout.window.width() - m.frame.cx;
  EXPECT_NEAR(layout.button.left + layout.button.width() / 2, clientWidth / 2, 1);
  EXPECT_GE(clientWidth, layout.text.right) << "the whole text fits";
  EXPECT_EQ(layout.window.height(), layout.button.bottom + 12 + m.frame.cy);
}

TEST(MessageLayout, CentredOnTheMonitor) {
  auto m = screen({300});
  m.monitor = {1280, 0, 2560, 1024};
  m.workArea = {1280, 0, 2560, 984};
  const auto layout = ui::layoutMessage(m);
  EXPECT_NEAR(layout.window.left + layout.window.width() / 2, 1920, 1);
  EXPECT_NEAR(layout.window.top + layout.window.height() / 2, 512, 1);
}

TEST(MessageLayout, LineWiderThanTheWorkAreaIsCutNotWrapped) {
  auto m = screen({5000});
  m.workArea = {100, 0, 1280, 760};  // a bar docked at the left
  const auto layout = ui::layoutMessage(m);
  EXPECT_EQ(layout.window.width(), 1180);
  EXPECT_EQ(layout.window.left, 100);
  EXPECT_EQ(layout.text.height(), 14) << "still one line";
  EXPECT_EQ(layout.text.width(), 5000);
  EXPECT_NEAR(layout.button.left + layout.button.width() / 2, (1180 - m.frame.cx) / 2, 1);
}

TEST(MessageLayout, NeverNarrowerThanTheSkinNorThanTheButton) {
  auto m = screen({0});  // an empty text: one empty line
  m.minWindowWidth = 216;
  EXPECT_EQ(ui::layoutMessage(m).window.width(), 216);
  m.minWindowWidth = 0;
  const auto layout = ui::layoutMessage(m);
  EXPECT_GE(layout.window.width() - m.frame.cx, m.button.cx + 24);
  EXPECT_EQ(layout.text.height(), 14);
}

TEST(MessageLayout, TallBoxStartsAtTheTopOfTheWorkArea) {
  auto m = screen(std::vector<int>(100, 50));
  m.workArea = {0, 40, 1280, 800};
  const auto layout = ui::layoutMessage(m);
  EXPECT_EQ(layout.window.top, 40);
  EXPECT_GT(layout.window.height(), 800) << "the height is not limited";
}

}  // namespace

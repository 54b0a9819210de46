#include <gtest/gtest.h>

#include <vector>

#include "ui/dpi_scale.h"
#include "ui/message_layout.h"

namespace {

struct ScaleCase {
  int pixels;
  int dpi;
  int scaled;
};

class ScaleToDpiTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToDpiTest, Table) {
  const auto& c = GetParam();
  EXPECT_EQ(ui::scaleToDpi(c.pixels, c.dpi), c.scaled) << c.pixels << " px at " << c.dpi << " dpi";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScaleToDpiTest,
    ::testing::Values(
        // At 100 % and below the fixed sizes hold.
        ScaleCase{14, 96, 14}, ScaleCase{75, 72, 75}, ScaleCase{23, 48, 23},
        // 125 %, 150 %, 200 %: the message font, the button, the icon.
        ScaleCase{14, 120, 18}, ScaleCase{14, 144, 21}, ScaleCase{14, 192, 28},
        ScaleCase{75, 120, 94}, ScaleCase{23, 120, 29}, ScaleCase{75, 144, 113}, ScaleCase{23, 144, 35},
        ScaleCase{32, 120, 40}, ScaleCase{32, 144, 48}, ScaleCase{32, 192, 64},
        // Rounded to the nearest pixel, halves up; negative font heights alike.
        ScaleCase{2, 120, 3}, ScaleCase{1, 144, 2}, ScaleCase{-12, 120, -15}, ScaleCase{-14, 144, -21},
        ScaleCase{0, 192, 0}));

TEST(ScaleMenuMetrics, EveryLengthGrowsAboveNinetySixAndNoneBelow) {
  const ui::MenuMetrics base;
  const ui::MenuMetrics same = ui::scaleMenuMetrics(base, 96);
  EXPECT_EQ(same.itemHeight, 20);
  EXPECT_EQ(same.separatorHeight, 4);
  const ui::MenuMetrics big = ui::scaleMenuMetrics(base, 144);
  EXPECT_EQ(std::vector<int>({big.itemHeight, big.separatorHeight, big.border, big.textLeft, big.textRight,
                              big.shortcutGap}),
            std::vector<int>({30, 6, 3, 36, 18, 36}));
  // A skin's own lengths scale the same way.
  const ui::MenuMetrics skinned = ui::scaleMenuMetrics({22, 5, 3, 26, 10, 24}, 120);
  EXPECT_EQ(std::vector<int>({skinned.itemHeight, skinned.separatorHeight, skinned.border, skinned.textLeft,
                              skinned.textRight, skinned.shortcutGap}),
            std::vector<int>({28, 6, 4, 33, 13, 30}));
}

TEST(MessageLayoutDpi, MarginsAndGapsGrowWithTheDpi) {
  ui::MessageMetrics m;
  m.lineWidths = {200};
  m.monitor = {0, 0, 2560, 1600};
  m.workArea = m.monitor;
  struct Row {
    int dpi;
    int margin;
    int iconGap;
    int buttonGap;
  };
  for (const Row& row : {Row{96, 12, 12, 14}, Row{120, 15, 15, 18}, Row{144, 18, 18, 21}, Row{192, 24, 24, 28}}) {
    m.dpi = row.dpi;
    m.lineHeight = ui::scaleToDpi(14, row.dpi);
    const int icon = ui::scaleToDpi(32, row.dpi);
    m.icon = {icon, icon};
    m.button = {ui::scaleToDpi(75, row.dpi), ui::scaleToDpi(23, row.dpi)};
    const ui::MessageLayout l = ui::layoutMessage(m);
    EXPECT_EQ(l.icon.left, row.margin) << row.dpi;
    EXPECT_EQ(l.icon.top, row.margin) << row.dpi;
    EXPECT_EQ(l.text.left - l.icon.right, row.iconGap) << row.dpi;
    EXPECT_EQ(l.button.top - l.icon.bottom, row.buttonGap) << row.dpi;
    EXPECT_EQ(l.window.width(), row.margin + icon + row.iconGap + 200 + row.margin) << row.dpi;
    EXPECT_EQ(l.window.height(), l.button.bottom + row.margin) << row.dpi;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "ui/tray_tip.h"

namespace {

TEST(TrayTip, ShortTipIsKept) { EXPECT_EQ(ui::cutTip(L"Quenvar 1.0"), L"Quenvar 1.0"); }

TEST(TrayTip, LongTipIsCutToTheLimit) {
  const std::wstring tip(200, L'\u4e2d');
  EXPECT_EQ(ui::cutTip(tip).size(), 127u);
  EXPECT_EQ(ui::cutTip(std::wstring(127, L'a')).size(), 127u);
}

TEST(TrayTip, NeverSplitsASurrogatePair) {
  std::wstring tip(126, L'a');
  tip += L"\xD83D\xDE00";  // one character in two units, straddling the limit
  tip += L"bc";
  const auto cut = ui::cutTip(tip);
  EXPECT_EQ(cut, std::wstring(126, L'a'));
  std::wstring fits(125, L'a');
  fits += L"\xD83D\xDE00x";
  EXPECT_EQ(ui::cutTip(fits).size(), 127u);
}

}  // namespace

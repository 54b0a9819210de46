#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/skin_form_model.h"

namespace {

using ui::FrameCommand;
using ui::ShapeState;
using ui::TitleButton;

constexpr ui::BorderIcons kStored = ui::biSystemMenu | ui::biMinimize | ui::biMaximize | ui::biRollUp |
                                    ui::biMinimizeToTray;

struct ButtonsCase {
  ui::BorderIcons icons;
  std::vector<TitleButton> buttons;
};

class OfferedButtonsTest : public ::testing::TestWithParam<ButtonsCase> {};

TEST_P(OfferedButtonsTest, FollowTheComponentsBorderIcons) {
  EXPECT_EQ(ui::offeredButtons(GetParam().icons), GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, OfferedButtonsTest,
    ::testing::Values(ButtonsCase{kStored,
                                  {TitleButton::SystemMenu, TitleButton::MinimizeToTray, TitleButton::RollUp,
                                   TitleButton::Minimize, TitleButton::Maximize, TitleButton::Close}},
                      ButtonsCase{0, {TitleButton::Close}},  // close is always there
                      ButtonsCase{ui::biSystemMenu, {TitleButton::SystemMenu, TitleButton::Close}},
                      ButtonsCase{ui::biMinimize | ui::biMaximize,
                                  {TitleButton::Minimize, TitleButton::Maximize, TitleButton::Close}},
                      ButtonsCase{ui::biRollUp | ui::biMinimizeToTray,
                                  {TitleButton::MinimizeToTray, TitleButton::RollUp, TitleButton::Close}}));

std::vector<std::wstring> captions(ui::BorderIcons icons, ShapeState state) {
  std::vector<std::wstring> out;
  for (const auto& item : ui::systemMenu(icons, state)) out.push_back(item.caption);
  return out;
}

struct MenuCase {
  ShapeState state;
  std::vector<std::wstring> items;
};

class SystemMenuTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(SystemMenuTest, ItemsForEachState) { EXPECT_EQ(captions(kStored, GetParam().state), GetParam().items); }

INSTANTIATE_TEST_SUITE_P(
    States, SystemMenuTest,
    ::testing::Values(
        MenuCase{{false, false}, {L"最小化(&N)", L"最大化(&X)", L"卷起(&L)", L"最小化到系统托盘区(&T)", L"-", L"关闭(&C)"}},
        MenuCase{{true, false}, {L"最小化(&N)", L"恢复(&R)", L"卷起(&L)", L"最小化到系统托盘区(&T)", L"-", L"关闭(&C)"}},
        MenuCase{{false, true}, {L"最小化(&N)", L"最大化(&X)", L"恢复(&R)", L"最小化到系统托盘区(&T)", L"-", L"关闭(&C)"}},
        MenuCase{{true, true}, {L"最小化(&N)", L"恢复(&R)", L"最小化到系统托盘区(&T)", L"-", L"关闭(&C)"}}));

TEST(SystemMenu, CloseCarriesAltF4AndStandsAloneWithoutOtherCommands) {
  const auto items = ui::systemMenu(0, {});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].command, FrameCommand::Close);
  EXPECT_EQ(items[0].shortcut, L"Alt+F4");
}

const win::Rect kWindow{438, 267, 438 + 404, 267 + 265};
const win::Rect kWork{0, 0, 1280, 760};

void expectBounds(const win::Rect& got, const win::Rect& want) {
  EXPECT_EQ((std::vector<int>{got.left, got.top, got.right, got.bottom}),
            (std::vector<int>{want.left, want.top, want.right, want.bottom}));
}

TEST(WindowShape, RollUpKeepsWidthAndPlaceAndRollsBack) {
  ui::WindowShape shape(kWindow, 37);
  shape.toggleRollUp();
  EXPECT_EQ(shape.state(), (ShapeState{false, true}));
  expectBounds(shape.bounds(), {438, 267, 842, 267 + 37});
  shape.toggleRollUp();
  EXPECT_EQ(shape.state(), (ShapeState{}));
  expectBounds(shape.bounds(), kWindow);
}

TEST(WindowShape, MaximiseFillsTheWorkAreaAndRestoreGivesBackTheBounds) {
  ui::WindowShape shape(kWindow, 37);
  EXPECT_EQ(ui::maximizeButtonCommand(shape.state()), FrameCommand::Maximize);
  shape.maximize(kWork);
  expectBounds(shape.bounds(), kWork);
  EXPECT_EQ(ui::maximizeButtonCommand(shape.state()), FrameCommand::Restore);
  shape.moveTo(5, 5);  // a maximised window stays where it is
  expectBounds(shape.bounds(), kWork);
  shape.restore();
  expectBounds(shape.bounds(), kWindow);
  EXPECT_EQ(shape.state(), (ShapeState{}));
}

TEST(WindowShape, MaximisedWindowRollsUpAndDownAgain) {
  ui::WindowShape shape(kWindow, 37);
  shape.maximize(kWork);
  shape.toggleRollUp();
  EXPECT_EQ(shape.state(), (ShapeState{true, true}));
  expectBounds(shape.bounds(), {0, 0, 1280, 37});
  shape.restoreFromMenu();  // unrolls, stays maximised
  EXPECT_EQ(shape.state(), (ShapeState{true, false}));
  expectBounds(shape.bounds(), kWork);
  shape.toggleRollUp();
  shape.restore();  // the maximise button: back to the normal bounds, unrolled
  EXPECT_EQ(shape.state(), (ShapeState{}));
  expectBounds(shape.bounds(), kWindow);
}

TEST(WindowShape, MaximisingARolledUpWindowRollsItDownFirst) {
  ui::WindowShape shape(kWindow, 37);
  shape.toggleRollUp();
  shape.maximize(kWork);
  EXPECT_EQ(shape.state(), (ShapeState{true, false}));
  shape.restore();
  expectBounds(shape.bounds(), kWindow);
}

TEST(WindowShape, RolledUpThenMaximisedIgnoresRollUpUntilRestored) {
  struct Way {
    const char* name;
    void (ui::WindowShape::*restore)();
  };
  for (const Way& way : {Way{"maximise button", &ui::WindowShape::restore},
                         Way{"menu's restore", &ui::WindowShape::restoreFromMenu}}) {
    SCOPED_TRACE(way.name);
    ui::WindowShape shape(kWindow, 37);
    shape.toggleRollUp();
    shape.maximize(kWork);
    shape.toggleRollUp();
    EXPECT_EQ(shape.state(), (ShapeState{true, false}));
    expectBounds(shape.bounds(), kWork);
    (shape.*way.restore)();
    EXPECT_EQ(shape.state(), (ShapeState{}));
    expectBounds(shape.bounds(), kWindow);
    // Restored, it rolls up again, and so does a window maximised from normal.
    shape.toggleRollUp();
    EXPECT_EQ(shape.state(), (ShapeState{false, true}));
    shape.toggleRollUp();
    shape.maximize(kWork);
    shape.toggleRollUp();
    EXPECT_EQ(shape.state(), (ShapeState{true, true}));
  }
}

TEST(WindowShape, MenuRestoreUnrollsANormalWindow) {
  ui::WindowShape shape(kWindow, 37);
  shape.toggleRollUp();
  shape.restoreFromMenu();
  EXPECT_EQ(shape.state(), (ShapeState{}));
  expectBounds(shape.bounds(), kWindow);
}

TEST(WindowShape, MovedWindowRestoresToWhereItWasMoved) {
  ui::WindowShape shape(kWindow, 37);
  shape.moveTo(10, 20);
  shape.maximize(kWork);
  shape.restore();
  expectBounds(shape.bounds(), {10, 20, 414, 285});
}

}  // namespace

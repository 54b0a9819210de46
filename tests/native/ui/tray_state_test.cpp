#include <gtest/gtest.h>

#include <vector>

#include "ui/tray_state.h"

namespace {

using ui::Presence;
using ui::TrayEvent;
using ui::TrayState;

struct TransitionCase {
  TrayState from;
  TrayEvent event;
  TrayState to;
};

class TrayTransitionTest : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(TrayTransitionTest, Table) {
  const auto& c = GetParam();
  const TrayState got = ui::transition(c.from, c.event);
  EXPECT_EQ(got.presence, c.to.presence);
  EXPECT_EQ(got.minimizeToTray, c.to.minimizeToTray);
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, TrayTransitionTest,
    ::testing::Values(
        TransitionCase{{Presence::InTray, true}, TrayEvent::IconDoubleClick, {Presence::Shown, false}},
        TransitionCase{{Presence::InTray, true}, TrayEvent::ShowWindowItem, {Presence::Shown, true}},
        TransitionCase{{Presence::InTray, false}, TrayEvent::ShowWindowItem, {Presence::Shown, false}},
        TransitionCase{{Presence::Shown, false}, TrayEvent::MinimiseCommand, {Presence::InTray, true}},
        TransitionCase{{Presence::Shown, true}, TrayEvent::MinimiseCommand, {Presence::InTray, true}},
        TransitionCase{{Presence::Shown, true}, TrayEvent::ApplicationMinimised, {Presence::InTray, true}},
        TransitionCase{{Presence::Shown, false}, TrayEvent::ApplicationMinimised, {Presence::MinimisedToTaskbar, false}},
        TransitionCase{{Presence::MinimisedToTaskbar, false}, TrayEvent::TaskbarButtonClick, {Presence::Shown, false}},
        TransitionCase{{Presence::MinimisedToTaskbar, false}, TrayEvent::IconDoubleClick, {Presence::Shown, false}},
        // "显示窗口" restores a program minimised to the taskbar: the record says so.
        TransitionCase{{Presence::MinimisedToTaskbar, false}, TrayEvent::ShowWindowItem, {Presence::Shown, false}},
        TransitionCase{{Presence::Shown, false}, TrayEvent::ShowWindowItem, {Presence::Shown, false}},
        TransitionCase{{Presence::Shown, true}, TrayEvent::IconDoubleClick, {Presence::Shown, false}},
        TransitionCase{{Presence::InTray, true}, TrayEvent::TaskbarButtonClick, {Presence::InTray, true}}));

// The two roads back from the tray decide where the taskbar button sends the
// window next.
TEST(TrayState, RestoreRouteDecidesTheNextTaskbarMinimise) {
  const TrayState start;
  EXPECT_EQ(start, (TrayState{Presence::InTray, true}));

  TrayState viaDoubleClick = ui::transition(start, TrayEvent::IconDoubleClick);
  viaDoubleClick = ui::transition(viaDoubleClick, TrayEvent::ApplicationMinimised);
  EXPECT_EQ(viaDoubleClick.presence, Presence::MinimisedToTaskbar);

  TrayState viaMenu = ui::transition(start, TrayEvent::ShowWindowItem);
  viaMenu = ui::transition(viaMenu, TrayEvent::ApplicationMinimised);
  EXPECT_EQ(viaMenu.presence, Presence::InTray);
}

// Minimised to the taskbar, then shown by "显示窗口" or the taskbar button:
// the next taskbar minimise is seen, as the record follows the screen.
TEST(TrayState, BackFromTheTaskbarTheNextMinimiseCountsAgain) {
  for (TrayEvent back : {TrayEvent::ShowWindowItem, TrayEvent::TaskbarButtonClick}) {
    SCOPED_TRACE(static_cast<int>(back));
    TrayState state = ui::transition(TrayState{}, TrayEvent::IconDoubleClick);
    state = ui::transition(state, TrayEvent::ApplicationMinimised);
    ASSERT_EQ(state.presence, Presence::MinimisedToTaskbar);
    state = ui::transition(state, back);
    EXPECT_EQ(state.presence, Presence::Shown);
    state = ui::transition(state, TrayEvent::ApplicationMinimised);
    EXPECT_EQ(state.presence, Presence::MinimisedToTaskbar);
  }
}

}  // namespace

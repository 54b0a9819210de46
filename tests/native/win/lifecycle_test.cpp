#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "win/lifecycle.h"

namespace {

struct Journal {
  std::vector<std::string> events;
};

class FakeLoop final : public win::LoopControl {
 public:
  explicit FakeLoop(Journal& j) : journal_(j) {}
  void postQuit() override { journal_.events.push_back("quit posted"); }
  void wake() override { journal_.events.push_back("woken"); }

 private:
  Journal& journal_;
};

class FakeForm final : public win::Closable {
 public:
  explicit FakeForm(Journal& j) : journal_(j) {}
  std::function<void()> duringQuery;

  void closeQuery(bool& canClose) override {
    EXPECT_TRUE(canClose);
    journal_.events.push_back("close query");
    if (duringQuery) {
      auto nested = std::move(duringQuery);
      nested();
    }
  }
  void hideWindow() override { journal_.events.push_back("hidden"); }
  void sessionEndingUnasked() override { journal_.events.push_back("quiet stop"); }

 private:
  Journal& journal_;
};

using Events = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  Journal journal;
  FakeLoop loop{journal};
  win::Lifecycle lifecycle{loop};
  FakeForm form{journal};
};

TEST_F(LifecycleTest, AnExitDuringAHeldStartEndsTheProgramOnceTheStartHasUnwound) {
  lifecycle.setMainForm(&form);
  {
    const win::TerminationHold outer(lifecycle);
    {
      const win::TerminationHold nested(lifecycle);
      lifecycle.closeForm(form);
      EXPECT_EQ(journal.events, (Events{"close query"}));
      EXPECT_TRUE(lifecycle.ending());
    }
    EXPECT_EQ(journal.events, (Events{"close query"}));
  }
  EXPECT_EQ(journal.events, (Events{"close query", "quit posted"}));
  // Without an exit, a hold posts nothing.
  journal.events.clear();
  { const win::TerminationHold idle(lifecycle); }
  EXPECT_EQ(journal.events, Events{});
}

TEST_F(LifecycleTest, WhileTheMainFormIsHeldAsNotYetMainACloseStopsAndOnlyHides) {
  lifecycle.setMainForm(&form);
  {
    const win::NotYetMain notYet(lifecycle);
    lifecycle.closeForm(form);
    lifecycle.closeRequestToApplication();
  }
  EXPECT_EQ(journal.events, (Events{"close query", "hidden"}));
  EXPECT_FALSE(lifecycle.ending());
  lifecycle.closeForm(form);
  EXPECT_EQ(journal.events, (Events{"close query", "hidden", "close query", "quit posted"}));
}

TEST_F(LifecycleTest, CloseOfTheMainFormStopsThenTerminates) {
  lifecycle.setMainForm(&form);
  lifecycle.closeForm(form);
  EXPECT_EQ(journal.events, (Events{"close query", "quit posted"}));
  EXPECT_FALSE(lifecycle.terminated());  // only once the quit message is taken
  lifecycle.quitMessageTaken();
  EXPECT_TRUE(lifecycle.terminated());
}

TEST_F(LifecycleTest, CloseBeforeTheFormIsMainStopsAndOnlyHides) {
  lifecycle.closeForm(form);
  EXPECT_EQ(journal.events, (Events{"close query", "hidden"}));
  EXPECT_FALSE(lifecycle.terminated());
}

TEST_F(LifecycleTest, CloseRequestToTheApplicationWindow) {
  lifecycle.closeRequestToApplication();
  EXPECT_TRUE(journal.events.empty()) << "ignored while there is no main form";
  lifecycle.setMainForm(&form);
  lifecycle.closeRequestToApplication();
  EXPECT_EQ(journal.events, (Events{"close query", "quit posted"}));
}

TEST_F(LifecycleTest, ShutDownQueryAnswersYesAfterTheStopAndEndsOnlyAtTheNotice) {
  lifecycle.setMainForm(&form);
  lifecycle.setStoppingForm(&form);
  EXPECT_TRUE(lifecycle.queryEndSession(form));
  EXPECT_EQ(journal.events, (Events{"close query"}));
  EXPECT_FALSE(lifecycle.terminated());
  lifecycle.endSession(true);
  EXPECT_TRUE(lifecycle.terminated());
  EXPECT_EQ(journal.events, (Events{"close query", "woken"})) << "no second stop at the notice";
}

TEST_F(LifecycleTest, CancelledShutDownLeavesTheProgramRunning) {
  lifecycle.setMainForm(&form);
  EXPECT_TRUE(lifecycle.queryEndSession(form));
  lifecycle.endSession(false);
  EXPECT_FALSE(lifecycle.terminated());
  EXPECT_EQ(journal.events, (Events{"close query"}));
  // A later query runs the stop again.
  EXPECT_TRUE(lifecycle.queryEndSession(form));
  EXPECT_EQ(journal.events, (Events{"close query", "close query"}));
}

TEST_F(LifecycleTest, SessionEndWithoutAQueryStillStopsQuietly) {
  lifecycle.setStoppingForm(&form);
  lifecycle.endSession(true);
  EXPECT_TRUE(lifecycle.terminated());
  EXPECT_EQ(journal.events, (Events{"quiet stop", "woken"}));
}

TEST_F(LifecycleTest, OnlyTheQueryJustBeforeTheNoticeSparesTheQuietStop) {
  // A query whose session end was called off does not count for a later notice.
  lifecycle.setMainForm(&form);
  lifecycle.setStoppingForm(&form);
  EXPECT_TRUE(lifecycle.queryEndSession(form));
  lifecycle.endSession(false);
  lifecycle.endSession(true);
  EXPECT_EQ(journal.events, (Events{"close query", "quiet stop", "woken"}));
}

TEST_F(LifecycleTest, CloseDuringAStopConfirmationRunsASecondStop) {
  lifecycle.setMainForm(&form);
  form.duringQuery = [&] { lifecycle.closeForm(form); };
  lifecycle.closeForm(form);
  EXPECT_EQ(journal.events, (Events{"close query", "close query", "quit posted", "quit posted"}));
}

// What the close query sees: a start asked for from within it is refused
// once an exit or a log-off has begun.
TEST_F(LifecycleTest, EndingFromTheFirstCloseQueryOfAnExitOrLogOff) {
  struct Case {
    const char* what;
    bool mainForm;
    std::function<void(win::Lifecycle&, FakeForm&)> act;
    bool endingDuringQuery;
    bool endingAfter;
  };
  const Case cases[] = {
      {"exit", true, [](win::Lifecycle& l, FakeForm& f) { l.closeForm(f); }, true, true},
      {"close that only hides", false, [](win::Lifecycle& l, FakeForm& f) { l.closeForm(f); }, false, false},
      {"log-off going ahead",
       true,
       [](win::Lifecycle& l, FakeForm& f) {
         l.queryEndSession(f);
         l.endSession(true);
       },
       true, true},
      {"log-off called off",
       true,
       [](win::Lifecycle& l, FakeForm& f) {
         l.queryEndSession(f);
         l.endSession(false);
       },
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Journal j;
    FakeLoop l(j);
    win::Lifecycle fresh(l);
    FakeForm f(j);
    if (c.mainForm) fresh.setMainForm(&f);
    EXPECT_FALSE(fresh.ending());
    bool seen = false;
    f.duringQuery = [&] { seen = fresh.ending(); };
    c.act(fresh, f);
    EXPECT_EQ(seen, c.endingDuringQuery);
    EXPECT_EQ(fresh.ending(), c.endingAfter);
  }
}

TEST_F(LifecycleTest, ACalledOffLogOffLeavesAnExitUnderWayEnding) {
  lifecycle.setMainForm(&form);
  bool endingAfterCalledOff = false;
  form.duringQuery = [&] {
    lifecycle.queryEndSession(form);
    lifecycle.endSession(false);
    endingAfterCalledOff = lifecycle.ending();
  };
  lifecycle.closeForm(form);
  EXPECT_TRUE(endingAfterCalledOff);
}

}  // namespace

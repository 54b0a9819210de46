#include <gtest/gtest.h>

#include "switch/before_launch.h"

namespace {

using relay::BeforeLaunch;

TEST(BeforeLaunch, APortThatAnswersIsALeftoverClientOrAnotherProgram) {
  using relay::PortHolder;
  const struct {
    bool portAnswers;
    PortHolder holder;
    bool clientRunning;
    BeforeLaunch expected;
  } cases[] = {
      {false, PortHolder::Unknown, false, BeforeLaunch::Launch},
      {false, PortHolder::Unknown, true, BeforeLaunch::Launch},
      {true, PortHolder::Unknown, true, BeforeLaunch::EndLeftoverClient},
      {true, PortHolder::Unknown, false, BeforeLaunch::RefusePortHeld},
      {true, PortHolder::Client, true, BeforeLaunch::EndLeftoverClient},
      // Named by the system: an unrelated client running elsewhere changes nothing.
      {true, PortHolder::Foreign, true, BeforeLaunch::RefusePortHeld},
      {true, PortHolder::Foreign, false, BeforeLaunch::RefusePortHeld},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relay::decideBeforeLaunch(c.portAnswers, c.holder, c.clientRunning), c.expected)
        << c.portAnswers << " " << static_cast<int>(c.holder) << " " << c.clientRunning;
  }
}

}  // namespace

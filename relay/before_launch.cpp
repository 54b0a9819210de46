#include "relay/before_launch.h"

namespace relay {

BeforeLaunch decideBeforeLaunch(bool portAnswers, bool clientRunning) {
  if (!portAnswers) return BeforeLaunch::Launch;
  return clientRunning ? BeforeLaunch::EndLeftoverClient : BeforeLaunch::RefusePortHeld;
}

}  // namespace relay

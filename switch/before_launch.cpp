#include "switch/before_launch.h"

namespace relay {

BeforeLaunch decideBeforeLaunch(bool portAnswers, PortHolder holder, bool clientRunning) {
  if (!portAnswers) return BeforeLaunch::Launch;
  switch (holder) {
    case PortHolder::Client:
      return BeforeLaunch::EndLeftoverClient;
    case PortHolder::Foreign:
      return BeforeLaunch::RefusePortHeld;
    case PortHolder::Unknown:
    default:
      return clientRunning ? BeforeLaunch::EndLeftoverClient : BeforeLaunch::RefusePortHeld;
  }
}

}  // namespace relay

#pragma once

#include "client/port_owner.h"

namespace relay {

enum class BeforeLaunch {
  Launch,
  // A client left by an earlier run holds the port: end it, then launch.
  EndLeftoverClient,
  // Another program holds the port: the client would exit at once.
  RefusePortHeld,
};

// What the start does before launching, given whether the relay's port on
// this machine already answers, who holds it as far as the system says, and
// whether a relay client runs. Where the system names no holder, a running
// client is taken for it; the port is looked at again once it is ended.
BeforeLaunch decideBeforeLaunch(bool portAnswers, PortHolder holder, bool clientRunning);

}  // namespace relay

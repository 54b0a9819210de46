#pragma once

namespace relay {

enum class BeforeLaunch {
  Launch,
  // A client left by an earlier run holds the port: end it, then launch.
  EndLeftoverClient,
  // Another program holds the port: the client would exit at once.
  RefusePortHeld,
};

// What the start does before launching, given whether the relay's port on
// this machine already answers and whether a relay client runs.
BeforeLaunch decideBeforeLaunch(bool portAnswers, bool clientRunning);

}  // namespace relay

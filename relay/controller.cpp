#include "relay/controller.h"

#include "resources/texts.h"

namespace relay {

void start(int& runningFlag, Host& host) {
  if (runningFlag != 0) {
    host.showMessage(texts::kAlreadyStarted, MessageKind::Error);
    return;
  }
  host.openClient();
  host.importScript(Script::In);
  runningFlag = 1;
  host.showMessage(texts::kStarted, MessageKind::Information);
}

void stop(int& runningFlag, Host& host) {
  host.endClientProcesses();
  runningFlag = 0;
  host.importScript(Script::Out);
  host.showMessage(texts::kStopped, MessageKind::Information);
}

}  // namespace relay

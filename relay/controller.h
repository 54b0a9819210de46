#pragma once

#include <string_view>

namespace relay {

enum class MessageKind { Error = 1, Information = 2 };
enum class Script { In, Out };

// What starting and stopping need from the program around them.
class Host {
 public:
  virtual void openClient() = 0;
  virtual void importScript(Script script) = 0;
  virtual void endClientProcesses() = 0;
  // Modal: returns when the user has dismissed the box.
  virtual void showMessage(std::wstring_view text, MessageKind kind) = 0;

 protected:
  ~Host() = default;
};

// The running flag is 0 (stopped) or 1 (started). It records what was last done,
// not what runs, and is written before the message so that anything running
// while the box is open already sees the new state.
void start(int& runningFlag, Host& host);
void stop(int& runningFlag, Host& host);

}  // namespace relay

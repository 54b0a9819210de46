#pragma once

namespace ui {

// When to try adding the tray icon again after the shell refused it (a start
// at log-on, before the notification area is up): soon at first, then less
// often, never giving up.
class TrayAddRetry {
 public:
  static constexpr unsigned kFirstDelayMs = 500;
  static constexpr unsigned kLongestDelayMs = 8000;

  // An add failed: the delay until the next try.
  unsigned failed();
  // An add succeeded: the next failure starts from the first delay again.
  void succeeded() { failures_ = 0; }
  bool waiting() const { return failures_ > 0; }

 private:
  unsigned failures_ = 0;
};

}  // namespace ui

#pragma once

namespace win {

// Hears a kernel object that the message loop watches become signalled.
class ObjectWatcher {
 public:
  virtual void objectSignalled() = 0;

 protected:
  ~ObjectWatcher() = default;
};

}  // namespace win

#pragma once

namespace win {

// A window that takes part in the close protocol.
class Closable {
 public:
  // Asked before every close; `canClose` arrives true.
  virtual void closeQuery(bool& canClose) = 0;
  virtual void hideWindow() = 0;
  // The session ends without having asked first: do what the close query
  // would, without asking the user anything.
  virtual void sessionEndingUnasked() = 0;

 protected:
  ~Closable() = default;
};

// Platform services the lifecycle needs: posting the quit message and waking
// the loop after the terminated mark was set from a sent message.
class LoopControl {
 public:
  virtual void postQuit() = 0;
  virtual void wake() = 0;

 protected:
  ~LoopControl() = default;
};

// The application's close, terminate and session-end rules.
class Lifecycle {
 public:
  explicit Lifecycle(LoopControl& loop) : loop_(loop) {}

  // A close of the main form ends the program; before it is set, or while
  // it is held as not yet the main one, a close only hides the form and the
  // program goes on, and a close request to the application is ignored.
  void setMainForm(Closable* form) { mainForm_ = form; }
  void holdNotYetMain() { ++notYetMain_; }
  void releaseNotYetMain() { --notYetMain_; }
  // The form whose close query stops the relay; known from its creation on.
  void setStoppingForm(Closable* form) { stoppingForm_ = form; }

  bool terminated() const { return terminated_; }
  // An exit or a log-off has begun (and not been called off).
  bool ending() const { return exiting_ || loggingOff_ || terminated_; }
  void terminate();
  // While held, a terminate waits: the quit is posted once the last hold goes,
  // so that what is on the stack can still show its last box.
  void holdTermination() { ++holds_; }
  // A terminate came while held.
  bool terminateHeld() const { return terminateHeld_; }
  void releaseTermination();
  void quitMessageTaken() { terminated_ = true; }

  void closeForm(Closable& form);
  // A close request to the application window (taskbar button, task manager).
  void closeRequestToApplication();
  // Shut-down query to a form: runs its close query, answers only afterwards.
  bool queryEndSession(Closable& form);
  // Shut-down notice to the application window. A notice that the session
  // ends without a query answered before it still has the relay stopped.
  void endSession(bool goesAhead);

 private:
  LoopControl& loop_;
  Closable* mainForm_ = nullptr;
  Closable* stoppingForm_ = nullptr;
  bool terminated_ = false;
  bool queryAnswered_ = false;
  bool exiting_ = false;
  bool loggingOff_ = false;
  int holds_ = 0;
  bool terminateHeld_ = false;
  int notYetMain_ = 0;
};

// The main form held as not yet the main one for as long as it lives.
class NotYetMain {
 public:
  explicit NotYetMain(Lifecycle& lifecycle) : lifecycle_(lifecycle) { lifecycle_.holdNotYetMain(); }
  ~NotYetMain() { lifecycle_.releaseNotYetMain(); }
  NotYetMain(const NotYetMain&) = delete;
  NotYetMain& operator=(const NotYetMain&) = delete;

 private:
  Lifecycle& lifecycle_;
};

// A hold on termination for as long as it lives.
class TerminationHold {
 public:
  explicit TerminationHold(Lifecycle& lifecycle) : lifecycle_(lifecycle) { lifecycle_.holdTermination(); }
  ~TerminationHold() { lifecycle_.releaseTermination(); }
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;

 private:
  Lifecycle& lifecycle_;
};

// What a modal message box returns.
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

}  // namespace win

#include "win/lifecycle.h"

namespace win {

void Lifecycle::closeForm(Closable& form) {
  // Only the main form's close ends the program; an earlier one only hides.
  const bool endsProgram = &form == mainForm_ && notYetMain_ == 0;
  const bool wasExiting = exiting_;
  if (endsProgram) exiting_ = true;
  bool canClose = true;
  form.closeQuery(canClose);
  if (!canClose) {
    exiting_ = wasExiting;
    return;
  }
  if (endsProgram) {
    terminate();
  } else {
    form.hideWindow();
  }
}

void Lifecycle::terminate() {
  if (holds_ > 0) {
    terminateHeld_ = true;
    return;
  }
  loop_.postQuit();
}

void Lifecycle::releaseTermination() {
  if (--holds_ == 0 && terminateHeld_) {
    terminateHeld_ = false;
    loop_.postQuit();
  }
}

void Lifecycle::closeRequestToApplication() {
  if (mainForm_ != nullptr && notYetMain_ == 0) closeForm(*mainForm_);
}

bool Lifecycle::queryEndSession(Closable& form) {
  const bool wasLoggingOff = loggingOff_;
  loggingOff_ = true;
  bool canClose = true;
  form.closeQuery(canClose);
  queryAnswered_ = canClose;
  if (!canClose) loggingOff_ = wasLoggingOff;
  return canClose;
}

void Lifecycle::endSession(bool goesAhead) {
  const bool asked = queryAnswered_;
  queryAnswered_ = false;
  if (!goesAhead) {
    // Called off: the program goes on, and may start the relay again.
    loggingOff_ = false;
    return;
  }
  if (!asked && stoppingForm_ != nullptr) stoppingForm_->sessionEndingUnasked();
  terminated_ = true;
  loop_.wake();
}

}  // namespace win

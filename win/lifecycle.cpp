#include "win/lifecycle.h"

namespace win {

void Lifecycle::closeForm(Closable& form) {
  bool canClose = true;
  form.closeQuery(canClose);
  if (!canClose) return;
  if (&form == mainForm_) {
    terminate();
  } else {
    form.hideWindow();
  }
}

void Lifecycle::closeRequestToApplication() {
  if (mainForm_ != nullptr) closeForm(*mainForm_);
}

bool Lifecycle::queryEndSession(Closable& form) {
  bool canClose = true;
  form.closeQuery(canClose);
  queryAnswered_ = canClose;
  return canClose;
}

void Lifecycle::endSession(bool goesAhead) {
  const bool asked = queryAnswered_;
  queryAnswered_ = false;
  if (!goesAhead) return;
  if (!asked && stoppingForm_ != nullptr) stoppingForm_->sessionEndingUnasked();
  terminated_ = true;
  loop_.wake();
}

}  // namespace win

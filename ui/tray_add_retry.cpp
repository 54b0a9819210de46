#include "ui/tray_add_retry.h"

namespace ui {

unsigned TrayAddRetry::failed() {
  unsigned delay = kFirstDelayMs;
  for (unsigned i = 0; i < failures_ && delay < kLongestDelayMs; ++i) delay *= 2;
  ++failures_;
  return delay < kLongestDelayMs ? delay : kLongestDelayMs;
}

}  // namespace ui

#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "win/handles_win.h"
#include "win/lifecycle.h"
#include "win/object_watcher.h"
#include "win/window_win.h"

namespace win {

class Form;

// Sees every message before the loop dispatches it, and hears when the
// program loses the activation: what a popup menu needs while it is open.
class MessageHook {
 public:
  // True when the hook took the message; it is then not dispatched.
  virtual bool preTranslate(const MSG& msg) = 0;
  virtual void applicationDeactivated() = 0;

 protected:
  ~MessageHook() = default;
};

// Hears the application go off screen and come back (the taskbar button's
// restore command): the tray keeps its record by them.
class MinimizeListener {
 public:
  virtual void applicationMinimized() = 0;
  virtual void applicationRestored() = 0;

 protected:
  ~MinimizeListener() = default;
};

// The application object: its hidden window is the program's taskbar button
// and the owner of every other window of the program; it runs the message loop.
class Application final : public Window, private LoopControl {
 public:
  Application();
  ~Application() override;

  bool initialize(const wchar_t* windowClass);
  const std::wstring& title() const { return title_; }
  HICON icon() const { return bigIcon_.get(); }
  HICON smallIcon() const { return smallIcon_.get(); }
  Lifecycle& lifecycle() { return lifecycle_; }

  void setShowMainForm(bool show) { showMainForm_ = show; }
  // Takes ownership once the form's creation has returned; from then on it is
  // the main form.
  void adoptMainForm(std::unique_ptr<Form> form);

  // Runs the loop until the terminated mark, then the end sequence.
  int run();
  // Takes and dispatches one message; waits for it.
  void handleMessage();
  // Waits for kernel objects, bounded, handling messages meanwhile: the index
  // of the first signalled, or -1 when the time ran out. A quit message taken
  // meanwhile sets the terminated mark.
  int waitForAny(const HANDLE* objects, DWORD count, DWORD timeoutMs);
  // Every wait for a message also waits for `object`, one for each watcher
  // (none stops that watcher's watch); when it is signalled the watch ends
  // and its watcher hears of it.
  void watch(HANDLE object, ObjectWatcher* watcher);
  bool terminated() const { return lifecycle_.terminated(); }
  void terminate() { lifecycle_.terminate(); }

  // The taskbar button is shown while any window of the program is visible.
  void syncTaskbarButton();
  void hideTaskbarButton();

  // Minimising the application takes its windows off the screen; the tray
  // may then hide it altogether.
  void minimize();
  void restore();
  void setMinimizeListener(MinimizeListener* listener) { minimizeListener_ = listener; }

  // One hook at a time; setting it again replaces it.
  void setMessageHook(MessageHook* hook) { hook_ = hook; }
  void clearMessageHook(const MessageHook* hook) {
    if (hook_ == hook) hook_ = nullptr;
  }

  // While a message box is open the program's other windows take no input;
  // the innermost box gets the dialog keys.
  void beginModal(HWND box);
  void endModal();
  // A window coming on screen while a box is open comes up disabled, below
  // the innermost box; false when no box is open.
  bool showBehindModal(HWND window);
  // The innermost open message box, or none.
  HWND modalBox() const { return modal_.empty() ? nullptr : modal_.back().box; }

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void dispatch(MSG& msg);
  void postQuit() override;
  void wake() override;
  void applyStartupShowCommand();
  void endSequence();

  Lifecycle lifecycle_;
  std::wstring title_;
  IconHandle bigIcon_;
  IconHandle smallIcon_;
  bool showMainForm_ = true;
  std::unique_ptr<Form> mainForm_;
  struct ModalBox {
    HWND box;
    std::vector<HWND> disabled;  // enabled again when this box closes
  };
  std::vector<ModalBox> modal_;
  MinimizeListener* minimizeListener_ = nullptr;
  MessageHook* hook_ = nullptr;
  // The client and its control channel: a few at most.
  static constexpr DWORD kMaxWatches = 4;
  std::array<HANDLE, kMaxWatches> watched_{};
  std::array<ObjectWatcher*, kMaxWatches> watchers_{};
  DWORD watchCount_ = 0;
};

Application& application();

}  // namespace win

#include "win/application_win.h"

#include "win/form_win.h"
#include "win/system_win.h"
#include "win/title.h"

namespace win {
namespace {

constexpr const wchar_t* kIconResource = L"MAINICON";

void systemLowerCase(wchar_t* text, std::size_t length) { CharLowerBuffW(text, static_cast<DWORD>(length)); }

HICON loadIcon(int metricX, int metricY) {
  return static_cast<HICON>(LoadImageW(moduleInstance(), kIconResource, IMAGE_ICON, GetSystemMetrics(metricX),
                                       GetSystemMetrics(metricY), 0));
}

struct VisibleOwnedSearch {
  HWND owner;
  bool found;
};

BOOL CALLBACK findVisibleOwned(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<VisibleOwnedSearch*>(param);
  if (GetWindow(hwnd, GW_OWNER) == search->owner && IsWindowVisible(hwnd)) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

struct DisableSearch {
  HWND box;
  HWND application;
  std::vector<HWND>* disabled;
};

BOOL CALLBACK disableVisible(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<DisableSearch*>(param);
  if (hwnd != search->box && hwnd != search->application && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    EnableWindow(hwnd, FALSE);
    search->disabled->push_back(hwnd);
  }
  return TRUE;
}

BOOL CALLBACK hideOwned(HWND hwnd, LPARAM owner) {
  if (GetWindow(hwnd, GW_OWNER) == reinterpret_cast<HWND>(owner)) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

bool ownsForeground() {
  HWND foreground = GetForegroundWindow();
  return foreground != nullptr && GetWindowThreadProcessId(foreground, nullptr) == GetCurrentThreadId();
}

// Tab, Enter and the other dialog keys of a form's controls.
bool isFormMessage(HWND form, const MSG& msg) {
  return form != nullptr && (msg.hwnd == form || IsChild(form, msg.hwnd));
}

}  // namespace

Application::Application() : lifecycle_(*this) {}

Application::~Application() { destroy(); }

Application& application() {
  static Application instance;
  return instance;
}

bool Application::initialize(const wchar_t* windowClass) {
  title_ = applicationTitle(exePath(), &systemLowerCase);
  bigIcon_ = IconHandle(loadIcon(SM_CXICON, SM_CYICON));
  smallIcon_ = IconHandle(loadIcon(SM_CXSMICON, SM_CYSMICON));

  // A zero-sized window in the middle of the screen: all it shows is its
  // taskbar button.
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  if (!create({windowClass, 0, bigIcon_.get(), nullptr}, 0, title_.c_str(),
              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0, nullptr)) {
    return false;
  }
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
  // The taskbar button's menu offers restore, minimise and close only.
  if (HMENU menu = GetSystemMenu(hwnd(), FALSE)) {
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
  }
  return true;
}

void Application::adoptMainForm(std::unique_ptr<Form> form) {
  mainForm_ = std::move(form);
  lifecycle_.setMainForm(mainForm_.get());
}

void Application::applyStartupShowCommand() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW) || !mainForm_) return;
  if (startup.wShowWindow == SW_SHOWMAXIMIZED) {
    mainForm_->setWindowState(Form::State::Maximized);
  } else if (startup.wShowWindow == SW_SHOWMINNOACTIVE) {
    mainForm_->setWindowState(Form::State::Minimized);
  }
}

int Application::run() {
  applyStartupShowCommand();
  if (showMainForm_ && mainForm_) mainForm_->show();
  while (!terminated()) handleMessage();
  endSequence();
  return 0;
}

void Application::handleMessage() {
  MSG msg;
  if (watchCount_ != 0) {
    // No polling: what is queued first, then a wait that ends for a message
    // or for a watched object.
    while (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      const DWORD woke =
          MsgWaitForMultipleObjectsEx(watchCount_, watched_.data(), INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
      if (woke < WAIT_OBJECT_0 + watchCount_) {
        ObjectWatcher* watcher = watchers_[woke - WAIT_OBJECT_0];
        watch(nullptr, watcher);
        watcher->objectSignalled();
        return;
      }
    }
    if (msg.message == WM_QUIT) {
      lifecycle_.quitMessageTaken();
      return;
    }
  } else {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      lifecycle_.quitMessageTaken();
      return;
    }
  }
  dispatch(msg);
}

void Application::watch(HANDLE object, ObjectWatcher* watcher) {
  DWORD slot = 0;
  while (slot < watchCount_ && watchers_[slot] != watcher) ++slot;
  if (object == nullptr) {
    if (slot == watchCount_) return;
    --watchCount_;
    watched_[slot] = watched_[watchCount_];
    watchers_[slot] = watchers_[watchCount_];
    return;
  }
  if (slot == watchCount_) {
    if (watchCount_ == kMaxWatches) return;
    ++watchCount_;
  }
  watched_[slot] = object;
  watchers_[slot] = watcher;
}

int Application::waitForAny(const HANDLE* objects, DWORD count, DWORD timeoutMs) {
  // A mutex its owner left without releasing counts as signalled: the wait
  // took it over.
  const auto objectOf = [&](DWORD woke) -> int {
    if (woke < WAIT_OBJECT_0 + count) return static_cast<int>(woke - WAIT_OBJECT_0);
    if (woke >= WAIT_ABANDONED_0 && woke < WAIT_ABANDONED_0 + count) return static_cast<int>(woke - WAIT_ABANDONED_0);
    return -1;
  };
  const auto signalled = [&]() -> int { return count == 0 ? -1 : objectOf(WaitForMultipleObjects(count, objects, FALSE, 0)); };
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const DWORD woke = MsgWaitForMultipleObjectsEx(count, objects, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (const int object = objectOf(woke); object >= 0) return object;
    if (woke != WAIT_OBJECT_0 + count) return signalled();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        lifecycle_.quitMessageTaken();
      } else {
        dispatch(msg);
      }
      if (const int which = signalled(); which >= 0) return which;
    }
  }
}

void Application::dispatch(MSG& msg) {
  if (hook_ != nullptr && hook_->preTranslate(msg)) return;
  if (!modal_.empty()) {
    if (IsDialogMessageW(modal_.back().box, &msg)) return;
  } else if (mainForm_ && isFormMessage(mainForm_->hwnd(), msg) && IsDialogMessageW(mainForm_->hwnd(), &msg)) {
    return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void Application::beginModal(HWND box) {
  modal_.push_back({box, {}});
  DisableSearch search{box, hwnd(), &modal_.back().disabled};
  EnumThreadWindows(GetCurrentThreadId(), &disableVisible, reinterpret_cast<LPARAM>(&search));
}

void Application::endModal() {
  for (HWND window : modal_.back().disabled) EnableWindow(window, TRUE);
  modal_.pop_back();
}

bool Application::showBehindModal(HWND window) {
  if (modal_.empty()) return false;
  // Kept by the outermost box: it stays disabled until the last box closes.
  if (IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    modal_.front().disabled.push_back(window);
  }
  ShowWindow(window, IsIconic(window) ? SW_SHOWNOACTIVATE : SW_SHOWNA);
  // The boxes over it, the innermost on top; showing it does not raise them.
  for (const ModalBox& open : modal_) {
    SetWindowPos(open.box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  SetForegroundWindow(modal_.back().box);
  return true;
}

void Application::endSequence() {
  EnumThreadWindows(GetCurrentThreadId(), &hideOwned, reinterpret_cast<LPARAM>(hwnd()));
  mainForm_.reset();
  destroy();
}

void Application::syncTaskbarButton() {
  // A minimised program keeps its button whatever its windows do.
  if (hwnd() == nullptr || IsIconic(hwnd())) return;
  VisibleOwnedSearch search{hwnd(), false};
  EnumThreadWindows(GetCurrentThreadId(), &findVisibleOwned, reinterpret_cast<LPARAM>(&search));
  if (search.found != (IsWindowVisible(hwnd()) != FALSE)) ShowWindow(hwnd(), search.found ? SW_SHOWNA : SW_HIDE);
}

void Application::hideTaskbarButton() { ShowWindow(hwnd(), SW_HIDE); }

void Application::minimize() {
  if (!IsIconic(hwnd())) {
    ShowWindow(hwnd(), SW_MINIMIZE);
    if (mainForm_ && mainForm_->visible()) ShowWindow(mainForm_->hwnd(), SW_HIDE);
  }
  if (minimizeListener_ != nullptr) minimizeListener_->applicationMinimized();
}

void Application::restore() {
  if (IsIconic(hwnd())) ShowWindow(hwnd(), SW_RESTORE);
  ShowWindow(hwnd(), SW_SHOWNA);
}

void Application::postQuit() { PostQuitMessage(0); }

void Application::wake() { PostMessageW(hwnd(), WM_NULL, 0, 0); }

LRESULT Application::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      lifecycle_.closeRequestToApplication();
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          lifecycle_.closeRequestToApplication();
          return 0;
        case SC_MINIMIZE:
          minimize();
          return 0;
        case SC_RESTORE:
          restore();
          if (mainForm_) mainForm_->show();
          if (minimizeListener_ != nullptr) minimizeListener_->applicationRestored();
          return 0;
        default:
          break;
      }
      break;
    case WM_ACTIVATEAPP:
      // A deactivation can arrive late, once a menu has taken the foreground
      // back for the program: only a real one closes the menu.
      if (!wParam && !ownsForeground() && hook_ != nullptr) hook_->applicationDeactivated();
      break;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      lifecycle_.endSession(wParam != FALSE);
      return 0;
    default:
      break;
  }
  return Window::handleMessage(message, wParam, lParam);
}

}  // namespace win

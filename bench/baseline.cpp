// The yardstick for start-up, memory and idle figures: the least a tray
// program with a start message can do. Built with the program's own flags.
#include <windows.h>
#include <shellapi.h>

#include "resources/texts.h"

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;

// The program's own start message by default, so that both lay out and draw
// the same Chinese text.
#ifdef QUENVAR_BENCH_LATIN
constexpr const wchar_t* kText = L"Started.";
constexpr const wchar_t* kCaption = L"Baseline";
#else
constexpr const wchar_t* kText = texts::kStarted;
constexpr const wchar_t* kCaption = texts::kCaptionInformation;
#endif

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"QuenvarBenchBaseline";
  if (!RegisterClassW(&wc)) return 1;
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Baseline", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;

  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = hwnd;
  icon.uID = 1;
  icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  icon.uCallbackMessage = kTrayMessage;
  icon.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  lstrcpynW(icon.szTip, texts::kProgramCaption, ARRAYSIZE(icon.szTip));
  Shell_NotifyIconW(NIM_ADD, &icon);

  MessageBoxW(hwnd, kText, kCaption, MB_OK | MB_ICONINFORMATION);

  // Then waits in the tray like the program does.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Shell_NotifyIconW(NIM_DELETE, &icon);
  return 0;
}

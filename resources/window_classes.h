// The program's window classes. Programs outside look windows up by these
// names, so a change here must be made there too: the end-to-end tests
// (tests/e2e/constants.py) and the benchmark (bench/run.py, bench/driver.cpp).
#pragma once

namespace window_classes {

inline constexpr const wchar_t* kApplication = L"QuenvarApplication";
inline constexpr const wchar_t* kMainForm = L"TFrmProxy";
inline constexpr const wchar_t* kClientPanel = L"TFrmProxyClient";
inline constexpr const wchar_t* kTrayIcon = L"QuenvarTrayIcon";
inline constexpr const wchar_t* kMessageBox = L"QuenvarMessageBox";
inline constexpr const wchar_t* kPopupMenu = L"QuenvarPopupMenu";
inline constexpr const wchar_t* kMenuItem = L"QuenvarMenuItem";

}  // namespace window_classes

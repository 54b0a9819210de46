// Every text the user sees, in one place. UTF-8 source, drawn with the wide API,
// so the Chinese reads right whatever the system's code page.
#pragma once

namespace texts {

inline constexpr const wchar_t* kProgramCaption = L"Quenvar 1.0";

inline constexpr const wchar_t* kStarted = L"自动代理服务已经开启！";
inline constexpr const wchar_t* kAlreadyStarted = L"自动代理服务已经开启，不需要重新操作！";
inline constexpr const wchar_t* kStopped = L"自动代理服务已经停止！";

// Three lines joined by a single carriage return; the break between 浏 and 览 is wanted.
inline constexpr const wchar_t* kAbout =
    L"\u3000\u3000Quenvar是基于Tor技术的一个Shell程序，\r"
    L"您无需对浏览器进行任何设置即可以实现无限制地浏\r"
    L"览互联网的内容！";

inline constexpr const wchar_t* kCaptionInformation = L"信息";
inline constexpr const wchar_t* kCaptionError = L"错误";
inline constexpr const wchar_t* kOk = L"确定";

inline constexpr const wchar_t* kMessageFontName = L"宋体";

// The tray menu.
inline constexpr const wchar_t* kShowWindow = L"显示窗口";
inline constexpr const wchar_t* kStartItem = L"启动代理";
inline constexpr const wchar_t* kStopItem = L"停止代理";
inline constexpr const wchar_t* kAboutItem = L"关于本系统";
inline constexpr const wchar_t* kExitItem = L"退出系统";
inline constexpr const wchar_t* kAltF4 = L"Alt+F4";

// The title-bar buttons, as screen readers name them.
inline constexpr const wchar_t* kSystemMenuButton = L"系统菜单";
inline constexpr const wchar_t* kMinimizeToTrayButton = L"最小化到系统托盘区";
inline constexpr const wchar_t* kRollUpButton = L"卷起";
inline constexpr const wchar_t* kMinimizeButton = L"最小化";
inline constexpr const wchar_t* kMaximizeButton = L"最大化";
inline constexpr const wchar_t* kRestoreButton = L"恢复";
inline constexpr const wchar_t* kCloseButton = L"关闭";

}  // namespace texts

// The texts of the ways into the Tor network: direct, then the built-in
// bridges of Tor's bundle beside the program. UTF-8 source, drawn with the
// wide API.
#pragma once

namespace texts {

inline constexpr const wchar_t* kWayDirect = L"直连";
// A bridge way by its transport's name.
inline constexpr const wchar_t* kWayBridges = L"内置网桥 %";

// The tray icon's tip while the start tries a bridge way: the caption, the
// transport, the way's place among all, the percentage.
inline constexpr const wchar_t* kBridgeWayTip = L"%：正在通过内置网桥（%，%/%）连接 %";
inline constexpr const wchar_t* kBridgeWayAfterDirectTip = L"%：直连被阻断，正在通过内置网桥（%，%/%）连接 %";
// While on through a bridge way.
inline constexpr const wchar_t* kOnThroughBridgesTip = L"%（经内置网桥 % 连接）";

// The box when no way reached the network: one line for each way tried.
inline constexpr const wchar_t* kEveryWayFailed = L"直连和 Tor 自带的内置网桥都没能连上 Tor 网络：";
inline constexpr const wchar_t* kWayStopped = L"%：停在了 %（%），%。";
// A way that brought Tor no further than the ways before it had.
inline constexpr const wchar_t* kWayNoFurther = L"%：没有带来新的进展，%。";
inline constexpr const wchar_t* kWayProgramMissing = L"%：找不到它的传输插件 %。";
inline constexpr const wchar_t* kWayStalled = L"% 秒没有任何进展";
inline constexpr const wchar_t* kWayTorSaid = L"Tor 报告：%";
inline constexpr const wchar_t* kWayTorFailed = L"Tor 报告连接失败";
inline constexpr const wchar_t* kWayBridgesUnreachable = L"连不上其中任何一个网桥";
inline constexpr const wchar_t* kWayBrokerUnreachable = L"一再连不上 snowflake 的中介服务器（broker）";
inline constexpr const wchar_t* kWayNoProxies = L"snowflake 的中介服务器（broker）有应答，但 % 秒内没有找到可用的 snowflake 代理";
inline constexpr const wchar_t* kWayProgramEnds = L"传输插件 % 一再退出（退出代码 %）";
inline constexpr const wchar_t* kWayProgramNeedsNewerWindows =
    L"传输插件 % 一再退出（退出代码 2）：它需要更新版本的 Windows，在 Windows 7 上无法运行";
inline constexpr const wchar_t* kWayProgramWouldNotStart = L"传输插件 % 无法启动";
inline constexpr const wchar_t* kWayRefused = L"Tor 不接受这些网桥";
// Advice before the private bridges' where Tor's reasons show the machine
// itself is the cause: it is offline, or its clock is wrong.
inline constexpr const wchar_t* kWaysOffline = L"Tor 报告网络不通：这台电脑可能没有连上网络。";
inline constexpr const wchar_t* kWaysClockWrong = L"Tor 报告这台电脑的时钟与 Tor 网络相差太多。";
// Three lines: a box breaks only where the text does.
inline constexpr const wchar_t* kGetPrivateBridge =
    L"请取得私人网桥：在 Telegram 上给 @GetBridgesBot 发消息，或用 Gmail 或 Riseup 邮箱发邮件到 "
    L"bridges@torproject.org。\r在封锁严重的网络上，webtunnel 网桥最容易连通。\r"
    L"把网桥写进本程序旁边的 torrc 文件（UseBridges 1 和 Bridge 行，见 README.txt），然后再启动代理。";

}  // namespace texts

// The texts of Tor's bootstrap: its phases in our words, the tray tip while
// the start waits, and why a start stopped on the way. UTF-8 source, drawn
// with the wide API.
#pragma once

namespace texts {

// Each phase Tor reports, in a few words of ours; several of Tor's tags share one.
inline constexpr const wchar_t* kPhaseStarting = L"正在启动";
inline constexpr const wchar_t* kPhaseConnectingTransport = L"正在连接传输插件";
inline constexpr const wchar_t* kPhaseConnectedTransport = L"已连接传输插件";
inline constexpr const wchar_t* kPhaseConnectingProxy = L"正在连接代理服务器";
inline constexpr const wchar_t* kPhaseConnectedProxy = L"已连接代理服务器";
inline constexpr const wchar_t* kPhaseConnectingRelay = L"正在连接中继";
inline constexpr const wchar_t* kPhaseConnectedRelay = L"已连接中继";
inline constexpr const wchar_t* kPhaseHandshaking = L"正在与中继握手";
inline constexpr const wchar_t* kPhaseHandshakeDone = L"已与中继完成握手";
inline constexpr const wchar_t* kPhaseDirectoryLink = L"正在建立加密的目录连接";
inline constexpr const wchar_t* kPhaseLoadingDirectory = L"正在下载网络目录";
inline constexpr const wchar_t* kPhaseLoadingCertificates = L"正在加载目录证书";
inline constexpr const wchar_t* kPhaseLoadingRelayInfo = L"正在下载中继信息";
inline constexpr const wchar_t* kPhaseEnoughDirectory = L"已获得足够的网络信息";
inline constexpr const wchar_t* kPhaseBuildingCircuit = L"正在建立 Tor 线路";
inline constexpr const wchar_t* kPhaseDone = L"已经连上";
// A phase this program does not know yet.
inline constexpr const wchar_t* kPhaseOther = L"正在连接";

// The tray icon's tip while the start waits: the caption, the percentage, the phase.
inline constexpr const wchar_t* kBootstrapTip = L"%：正在连接 Tor 网络 %（%）";

// A start that Tor's bootstrap did not finish (lines break at a single carriage return).
inline constexpr const wchar_t* kBootstrapStalled = L"Tor 客户端连接 Tor 网络时停在了 %（%），% 秒没有任何进展。";
inline constexpr const wchar_t* kTorsReason = L"Tor 报告的原因：%。";
inline constexpr const wchar_t* kTorsReasonExplained = L"Tor 报告的原因：%（%）。";
inline constexpr const wchar_t* kTorGaveNoReason = L"Tor 没有报告原因。";
inline constexpr const wchar_t* kNetworkBlocksTor =
    L"与中继的加密握手一再中断（%），您所在的网络似乎在阻止 Tor。";
inline constexpr const wchar_t* kCheckConnection =
    L"请检查这台电脑能否正常上网（网线、无线网络、防火墙），然后再启动代理。";
inline constexpr const wchar_t* kUseBridges =
    L"请取得 Tor 网桥（bridge），把网桥的设置写进本程序旁边的 torrc 文件（见 README.txt），然后再启动代理。";
inline constexpr const wchar_t* kFixClock = L"请把这台电脑的日期、时间和时区调准，然后再启动代理。";
// The control connection, without which the start cannot follow Tor.
inline constexpr const wchar_t* kControlLost = L"Tor 客户端在连接 Tor 网络时（%，%）断开了控制连接：";
inline constexpr const wchar_t* kControlSilent = L"Tor 客户端的控制端口在 % 秒内没有应答：";
// A control port that answered but does not know this launch's cookie.
inline constexpr const wchar_t* kControlUnproven =
    L"在 Tor 客户端的控制端口上应答的程序无法证明它就是本程序启动的 Tor 客户端：";
inline constexpr const wchar_t* kEndImpostor =
    L"可能有别的程序冒充了 Tor 客户端。请结束这个程序（或重新启动电脑），然后再启动代理。";
inline constexpr const wchar_t* kClientEndedWhileConnecting =
    L"Tor 客户端在连接 Tor 网络时（%，%）退出了（退出代码 %）：";

// Tor's reasons for a failed connection to a relay, in plain words.
inline constexpr const wchar_t* kReasonRefused = L"中继拒绝了连接";
inline constexpr const wchar_t* kReasonReset = L"连接被中途切断";
inline constexpr const wchar_t* kReasonTimeout = L"连接超时";
inline constexpr const wchar_t* kReasonNoRoute = L"网络不通";
inline constexpr const wchar_t* kReasonIoError = L"网络读写出错";
inline constexpr const wchar_t* kReasonResourceLimit = L"这台电脑的网络资源不足";
inline constexpr const wchar_t* kReasonIdentity = L"中继的身份与预期不符";
inline constexpr const wchar_t* kReasonTransportMissing = L"找不到所需的传输插件";
inline constexpr const wchar_t* kReasonClockSkew = L"这台电脑的时钟与 Tor 网络相差太多";

}  // namespace texts

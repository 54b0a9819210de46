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

// What went wrong when starting or stopping: the pieces relay/reports.cpp
// puts together, one line each (lines break at a single carriage return).
inline constexpr const wchar_t* kStartFailed = L"代理没有开启。";
inline constexpr const wchar_t* kStopTrouble = L"停止代理时出现了问题：";
inline constexpr const wchar_t* kClientNotFound = L"找不到 Tor 客户端 tor.exe。";
inline constexpr const wchar_t* kLookedIn = L"已查找的位置：";
inline constexpr const wchar_t* kAndSearchPath = L"以及系统搜索路径（PATH）中的各个文件夹。";
inline constexpr const wchar_t* kPutClientBeside = L"请把 tor.exe 放到本程序所在的文件夹，然后再启动代理。";
inline constexpr const wchar_t* kInScriptNotFound = L"找不到注册表脚本 in.reg。";
inline constexpr const wchar_t* kPutInScriptBack = L"请把随本程序发布的 in.reg 放回本程序所在的文件夹，然后再启动代理。";
inline constexpr const wchar_t* kClientDidNotRun = L"Tor 客户端无法运行：";
inline constexpr const wchar_t* kCheckClient = L"请确认这是一个完整、可以运行的 tor.exe，然后再启动代理。";
inline constexpr const wchar_t* kClientEndedAtOnce = L"Tor 客户端启动后立即退出了（退出代码 %）：";
inline constexpr const wchar_t* kClientCouldNotLoad = L"Tor 客户端无法启动：%（状态代码 %）：";
inline constexpr const wchar_t* kLoaderDllMissing = L"找不到它需要的 DLL";
inline constexpr const wchar_t* kLoaderDllWrongVersion = L"它需要的 DLL 版本不对";
inline constexpr const wchar_t* kLoaderWrongKind = L"它或它需要的 DLL 不是本系统能运行的程序（32 位与 64 位混用，或文件已损坏）";
inline constexpr const wchar_t* kLoaderDllInitFailed = L"它需要的 DLL 无法初始化";
inline constexpr const wchar_t* kPutWholeClientFolder =
    L"请把 Tor 客户端的整个文件夹（tor.exe 连同它旁边的所有 DLL）放到本程序旁边，命名为 tor，然后再启动代理。";
inline constexpr const wchar_t* kGetMatchingClient = L"请换用适合本系统的完整 Tor 客户端，然后再启动代理。";
inline constexpr const wchar_t* kCheckClientRuns =
    L"请检查 tor.exe 能否单独正常运行（例如端口 9050 是否已被其他程序占用），然后再启动代理。";
inline constexpr const wchar_t* kTorrcRefused = L"Tor 客户端不接受配置文件 torrc，启动后立即退出了（退出代码 %）：";
inline constexpr const wchar_t* kTorSays = L"Tor 的说明：";
inline constexpr const wchar_t* kFixTorrc = L"请按 Tor 的说明修改这个 torrc（或者把它移开），然后再启动代理。";
inline constexpr const wchar_t* kFolderUnreadable =
    L"Tor 客户端读不了这个文件夹里的文件：它的路径中有本系统的语言设置无法表示的字符。";
inline constexpr const wchar_t* kMoveToPlainFolder =
    L"请把本程序连同 torrc 放到路径只含英文字母和数字的文件夹中，然后再启动代理。";
inline constexpr const wchar_t* kSettingTakenBack =
    L"启动期间浏览器的代理设置被改掉了，不再指向 Tor 代理 %（可能是另一个 Quenvar 改了它）：";
inline constexpr const wchar_t* kOneCopyAtATime = L"请确认没有别的 Quenvar 在同时启动或停止代理，然后再启动代理。";
inline constexpr const wchar_t* kCannotSave = L"无法保存您现在的代理设置，所以没有修改它们。";
inline constexpr const wchar_t* kCheckRegistryAccess =
    L"请确认可以修改注册表 HKEY_CURRENT_USER\\Software\\Quenvar，然后再启动代理。";
inline constexpr const wchar_t* kImportFailed = L"注册表工具 reg.exe 没有导入 %（退出代码 %）：";
inline constexpr const wchar_t* kImportTimedOut = L"注册表工具 reg.exe 在 % 秒内没有导入完 %：";
inline constexpr const wchar_t* kNotAScript =
    L"% 不是注册表脚本（它应以“Windows Registry Editor Version 5.00”开头）：";
inline constexpr const wchar_t* kImportNoEffect = L"导入 % 之后，浏览器的代理仍然没有指向 Tor：";
inline constexpr const wchar_t* kEditorDidNotRun = L"无法运行注册表工具 reg.exe（%）：";
inline constexpr const wchar_t* kCheckInScript = L"请检查 in.reg 是否完整，然后再启动代理。";
inline constexpr const wchar_t* kNoProcessList = L"无法取得正在运行的程序列表，tor.exe 可能还在运行。";
inline constexpr const wchar_t* kClientsNotEnded = L"有 % 个 tor.exe 进程无法结束。";
inline constexpr const wchar_t* kEndClientsYourself = L"请在任务管理器中结束 tor.exe。";
inline constexpr const wchar_t* kOutScriptNotFound = L"找不到注册表脚本 out.reg。";
inline constexpr const wchar_t* kPutOutScriptBack = L"请把随本程序发布的 out.reg 放回这个文件夹，然后再停止代理一次。";
inline constexpr const wchar_t* kCannotRestore = L"无法把您原来的代理设置写回注册表。";
inline constexpr const wchar_t* kStopAgain =
    L"请再停止代理一次；如果问题依旧，请在“Internet 选项”中关闭代理服务器。";
inline constexpr const wchar_t* kBrowserUnchanged = L"浏览器的代理设置没有改变。";
inline constexpr const wchar_t* kBrowserNotOnRelayLeftAlone = L"浏览器的代理设置没有指向 Tor，本程序没有改动它。";
inline constexpr const wchar_t* kBrowserRestoredButConnections =
    L"浏览器的代理设置已经恢复，但保存的拨号和 VPN 连接各自的代理设置无法读取，现在它们都使用这个设置。";
inline constexpr const wchar_t* kCheckConnections = L"请在“Internet 选项”的“连接”页中检查拨号和 VPN 连接的代理设置。";
// Another copy of the program is changing the settings.
inline constexpr const wchar_t* kSettingsBusy = L"另一个 Quenvar 正在修改浏览器的代理设置，% 秒内没有完成。";
inline constexpr const wchar_t* kTryLater = L"请等它完成，然后再启动代理。";
// in.reg's relay: none that can be used, or one on another machine.
inline constexpr const wchar_t* kRelayUnusable =
    L"in.reg 没有给出可用的 Tor 代理地址和端口（应像 socks=127.0.0.1:9050 这样）：";
inline constexpr const wchar_t* kRelayElsewhere = L"浏览器的代理已经指向 %。";
inline constexpr const wchar_t* kRelayNotChecked = L"这个地址不在本机上，本程序无法确认那里是正在工作的 Tor 代理。";
inline constexpr const wchar_t* kBrowserRestored = L"浏览器的代理设置已经恢复成启动代理之前的样子。";
inline constexpr const wchar_t* kBrowserProxyOff = L"浏览器的代理已经关闭。";
inline constexpr const wchar_t* kBrowserProxyOffNotYours = L"浏览器的代理已经关闭，但没能恢复您原来的代理设置。";
inline constexpr const wchar_t* kBrowserNotRestored = L"浏览器的代理设置没有恢复。";
inline constexpr const wchar_t* kBrowserStillOnRelay = L"浏览器的代理设置仍然指向 Tor 代理 %。";
// The relay's port: held before the launch, silent after it, the client gone.
inline constexpr const wchar_t* kPortHeld = L"端口 % 已被另一个程序占用，Tor 客户端无法使用它：";
inline constexpr const wchar_t* kFreePort =
    L"请关闭占用这个端口的程序（或在 in.reg 和 Tor 的配置中改用另一个端口），然后再启动代理。";
inline constexpr const wchar_t* kRelayNotAnswering = L"Tor 客户端在 % 秒内没有在 % 上应答：";
inline constexpr const wchar_t* kCheckClientPort =
    L"请确认 Tor 的 SocksPort 是 %（与 in.reg 中的端口相同），并且 tor.exe 能够单独正常运行，然后再启动代理。";
inline constexpr const wchar_t* kClientEndedBeforeAnswer = L"Tor 客户端还没有在 % 上应答就退出了（退出代码 %）：";
inline constexpr const wchar_t* kClientEndedWhileOn = L"Tor 客户端已经退出（退出代码 %），代理已经停止工作。";
inline constexpr const wchar_t* kStillOnRelayNothingPasses =
    L"浏览器仍然指向 Tor 代理 %，所以不会绕过 Tor 直接上网，但现在打不开网页。";
inline constexpr const wchar_t* kStartOrStop = L"请重新启动代理；如果想不经过 Tor 直接上网，请停止代理。";
inline constexpr const wchar_t* kStartRefusedEnding =
    L"代理没有开启。\r本程序正在退出（或系统正在注销），所以不再启动代理。";
// The tray icon's tip while the start waits for the client's port.
inline constexpr const wchar_t* kWaitingForClient = L"Quenvar 1.0：正在等待 Tor 客户端…";
// Why a program could not be run, by the system's error code.
inline constexpr const wchar_t* kErrorFileNotFound = L"文件不存在";
inline constexpr const wchar_t* kErrorAccessDenied = L"没有权限";
inline constexpr const wchar_t* kErrorNotAProgram = L"不是有效的 Windows 程序";
inline constexpr const wchar_t* kErrorNeedsElevation = L"需要管理员权限";
inline constexpr const wchar_t* kErrorPathTooLong = L"路径超过 260 个字符，Windows 无法从这里启动程序";
inline constexpr const wchar_t* kMoveToShorterPath = L"请把本程序的文件夹移到路径较短的地方，然后再启动代理。";
inline constexpr const wchar_t* kErrorOther = L"系统错误 %";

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

// The skinned system menu; '&' marks the access key.
inline constexpr const wchar_t* kMenuMinimize = L"最小化(&N)";
inline constexpr const wchar_t* kMenuMaximize = L"最大化(&X)";
inline constexpr const wchar_t* kMenuRestore = L"恢复(&R)";
inline constexpr const wchar_t* kMenuRollUp = L"卷起(&L)";
inline constexpr const wchar_t* kMenuMinimizeToTray = L"最小化到系统托盘区(&T)";
inline constexpr const wchar_t* kMenuClose = L"关闭(&C)";

// The title-bar buttons, as screen readers name them.
inline constexpr const wchar_t* kSystemMenuButton = L"系统菜单";
inline constexpr const wchar_t* kMinimizeToTrayButton = L"最小化到系统托盘区";
inline constexpr const wchar_t* kRollUpButton = L"卷起";
inline constexpr const wchar_t* kMinimizeButton = L"最小化";
inline constexpr const wchar_t* kMaximizeButton = L"最大化";
inline constexpr const wchar_t* kRestoreButton = L"恢复";
inline constexpr const wchar_t* kCloseButton = L"关闭";

}  // namespace texts

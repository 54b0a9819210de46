"""What the end-to-end suites know of the program and of Windows, in one
place: the program's window classes, control ids, private messages and texts
(resources/*.h, checked against them by tests/shared/constants_match.py),
its measures, and the Win32 numbers the tests send."""

# Window classes.
APP_CLASS = "QuenvarApplication"
MAIN_CLASS = "TFrmProxy"
PANEL_CLASS = "TFrmProxyClient"
TRAY_CLASS = "QuenvarTrayIcon"
BOX_CLASS = "QuenvarMessageBox"
MENU_CLASS, ITEM_CLASS = "QuenvarPopupMenu", "QuenvarMenuItem"

# Control ids: the main window's buttons and its title-bar buttons.
START, STOP, EXIT = 101, 102, 103
BOX_OK, BOX_TEXT = 1, 100
SYSMENU, TO_TRAY, ROLL, MINIMISE, MAXIMISE, CLOSE = range(201, 207)
TITLE_BUTTONS = {SYSMENU: "系统菜单", TO_TRAY: "最小化到系统托盘区", ROLL: "卷起",
                 MINIMISE: "最小化", MAXIMISE: "最大化", CLOSE: "关闭"}

# The main window's measures at 96 dpi with the stored skin.
WIDTH, HEIGHT, TITLE, SIDE = 404, 265, 30, 7
ROLLED = 37

# The tray icon's notices come back as this message (WM_APP + 1).
TRAY_CALLBACK = 0x8000 + 1

# Texts.
INFO, ERROR, OK = "信息", "错误", "确定"
STARTED = "自动代理服务已经开启！"
STOPPED = "自动代理服务已经停止！"
REFUSED = "自动代理服务已经开启，不需要重新操作！"
NOT_STARTED = "代理没有开启。"
CLIENT_NOT_FOUND = "找不到 Tor 客户端 tor.exe。"
LOOKED_IN = "已查找的位置："
BROWSER_UNCHANGED = "浏览器的代理设置没有改变。"
RESTORED = "浏览器的代理设置已经恢复成启动代理之前的样子。"
LEFT_ALONE = "浏览器的代理设置没有指向 Tor，本程序没有改动它。"
CONNECTIONS_UNREADABLE = "浏览器的代理设置已经恢复，但保存的拨号和 VPN 连接各自的代理设置无法读取，现在它们都使用这个设置。"
STOP_AGAIN = "请再停止代理一次；如果问题依旧，请在“Internet 选项”中关闭代理服务器。"
RELAY_UNUSABLE = "in.reg 没有给出可用的 Tor 代理地址和端口（应像 socks=127.0.0.1:9050 这样）："
RELAY_NOT_CHECKED = "这个地址不在本机上，本程序无法确认那里是正在工作的 Tor 代理。"
ABOUT = ("\u3000\u3000Quenvar是基于Tor技术的一个Shell程序，\r"
         "您无需对浏览器进行任何设置即可以实现无限制地浏\r"
         "览互联网的内容！")
TRAY_ITEMS = ["显示窗口", "启动代理", "停止代理", "关于本系统", "-", "退出系统"]
# Places in TRAY_ITEMS.
TRAY_SHOW, TRAY_START, TRAY_STOP, TRAY_ABOUT, TRAY_SEPARATOR, TRAY_EXIT = range(6)
MINIMISE_ITEM, MAXIMISE_ITEM, RESTORE_ITEM = "最小化(&N)", "最大化(&X)", "恢复(&R)"
ROLL_ITEM, TO_TRAY_ITEM, CLOSE_ITEM = "卷起(&L)", "最小化到系统托盘区(&T)", "关闭(&C)"

# Win32 numbers.
WM_CLOSE = 0x0010
WM_SYSCOMMAND = 0x0112
SC_CLOSE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE = 0xF060, 0xF020, 0xF030, 0xF120
WS_MINIMIZE, WS_MAXIMIZE = 0x20000000, 0x01000000
WS_EX_TOPMOST, WS_EX_NOACTIVATE = 0x00000008, 0x08000000
HWND_BROADCAST = 0xFFFF
ENDSESSION_LOGOFF = 0x80000000  # Wine's log-off marker for the session-end messages

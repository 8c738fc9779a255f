// Numbers of the program's resources, controls and commands.
#pragma once

// Dialogs.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDD_MAIN = 102;
constexpr unsigned IDD_GENERAL = 137;
constexpr unsigned IDD_STATS = 138;
constexpr unsigned IDD_ALLOWED = 139;
constexpr unsigned IDD_ADDRESS = 144;

// Icons, menus, toolbars, strings.
constexpr unsigned IDR_MAINFRAME = 128; // blocking on
constexpr unsigned IDI_FLASH = 141;
constexpr unsigned IDI_OFF = 145;
constexpr unsigned IDR_TRAYMENU = 131;
constexpr unsigned IDR_HISTORYMENU = 142;
constexpr unsigned IDR_TOOLBAR_OFF = 134;
constexpr unsigned IDR_TOOLBAR_ON = 148;
constexpr unsigned IDS_ABOUTBOX = 101;
// The main dialog's notice after an OK: option.ini, or only WhiteList.txt, was not written.
constexpr unsigned IDS_SETTINGS_NOT_SAVED = 150;
constexpr unsigned IDS_LIST_NOT_SAVED = 151;

// The system-menu entry that opens the About box.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Controls.
constexpr int IDC_LIST = 1000;
constexpr int IDC_TAB = 1002;
constexpr int IDC_STARTUP = 1003;
constexpr int IDC_STARTWITHIE = 1004;
constexpr int IDC_SAVELOG = 1005;
constexpr int IDC_HOTKEY = 1007;
constexpr int IDC_SOUNDPC = 1008;
constexpr int IDC_FLASHICON = 1009;
constexpr int IDC_SOUNDWAV = 1010;
constexpr int IDC_TEST = 1011;
constexpr int IDC_CHOOSEWAV = 1012;
constexpr int IDC_ADD = 1013;
constexpr int IDC_DELETE = 1014;
constexpr int IDC_CLEAR = 1015;
constexpr int IDC_BROWSE = 1016;
constexpr int IDC_ADDRESS = 1017;
constexpr int IDC_COPY = 1018;
constexpr int IDC_HISTORY = 1019;
constexpr int IDC_HELPBUTTON = 1022;
// The main dialog's line that tells of an OK whose save could not be made.
constexpr int IDC_SAVE_NOTICE = 1023;
constexpr int IDC_STATIC = -1;

// Commands.
constexpr unsigned ID_SHOW_STATISTICS = 32772;
constexpr unsigned ID_SHOW_ALLOWED = 32773;
constexpr unsigned ID_SHOW_SETTINGS = 32774;
constexpr unsigned ID_TOGGLE_BLOCKING = 32775;
constexpr unsigned ID_EXIT = 32776;
constexpr unsigned ID_ABOUT = 32777;
constexpr unsigned ID_HELP_PAGE = 32779;
constexpr unsigned ID_CLEAR_HISTORY = 32782;
constexpr unsigned ID_SHOW_HISTORY = 32786;
// Sent by the General page's Test button to its parent, the main dialog, which owns the
// tray icon and the speaker; no menu carries them.
constexpr unsigned ID_TEST_FLASH = 32800;
constexpr unsigned ID_TEST_BEEP = 32801;

// The tray icon's callback message (WM_USER + 10).
constexpr unsigned WM_TRAY_NOTIFY = 0x0400 + 10;

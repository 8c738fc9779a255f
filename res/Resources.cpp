// The program's resources: dialog templates (geometry in dialog units), menus, toolbars,
// the string table and the icons. Data only.
#include "Resources.h"

#include "ResourceIds.h"
#include "channel/MainWindowTitle.h"
#include "platform/WinStyles.h"

namespace {

// The pictures as XPM lines, compiled in.
#include "icon128.xpm"
#include "icon141.xpm"
#include "icon145.xpm"
#include "toolbar134.xpm"
#include "toolbar148.xpm"

// DS_SETFONT says that the template names a face and a point size. WS_VISIBLE is left out: showing
// a page is up to the code that holds it.
constexpr DWORD kChild = WS_CHILD | DS_SETFONT;
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
// LBS_NOTIFY reports clicks to the parent, and LBS_NOINTEGRALHEIGHT keeps the height given here
// instead of cutting it to whole lines. LBS_SORT is absent, so lines stay in the order they are
// inserted.
constexpr DWORD kList =
    WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// Dialog units scale with the font, so another face or size in kDialogs changes the pixel size of
// each control in that dialog.
const char kSongFace[] = "宋体";
const char kSansFace[] = "MS Sans Serif";

// After id, kind and text come x, y, width and height: the OK button starts at 178 and is 50 wide,
// so it ends at 228, inside the dialog's 235. IDC_STATIC may repeat because those controls are not
// told apart by id.
const ControlTemplate kAbout[] = {
    {IDC_STATIC, ControlKind::Icon, "", 11, 17, 20, 20, kVisible | SS_ICON, IDR_MAINFRAME},
    {IDC_STATIC, ControlKind::Text, "Velmora Version 1.0", 38, 16, 133, 8,
     kVisible | SS_LEFT | SS_NOPREFIX},
    {IDC_STATIC, ControlKind::Text, "弹出广告拦截控制中心", 53, 30, 119, 8, kVisible | SS_LEFT},
    {IDOK, ControlKind::DefPushButton, "OK", 178, 22, 50, 14, kTab | WS_GROUP},
};

// The notice starts empty and runs from 7 to 129, just short of the OK button at 133. A longer
// text needs the buttons moved.
const ControlTemplate kMain[] = {
    {IDC_TAB, ControlKind::TabControl, "", 7, 7, 306, 215, kVisible},
    {IDOK, ControlKind::DefPushButton, "确定", 133, 225, 50, 14, kTab},
    {IDCANCEL, ControlKind::PushButton, "取消", 198, 225, 50, 14, kTab},
    {IDC_HELPBUTTON, ControlKind::PushButton, "帮助", 262, 225, 50, 14, kTab},
    {IDC_SAVE_NOTICE, ControlKind::Text, "", 7, 228, 122, 8, kVisible | SS_LEFT | SS_NOPREFIX},
};

// CBS_DROPDOWNLIST allows no typing, so these entries are the only choices. The 4 in the combo
// box's row is written by hand and must follow this array.
const LPCSTR kHotkeys[] = {"CTRL", "SHIFT", "ALT", ""};

// The order of the rows is the order in which Tab visits the controls. The combo box's height of
// 117 includes its dropped-down list, which is why it passes the page's lower edge.
const ControlTemplate kGeneral[] = {
    {IDC_STATIC, ControlKind::GroupBox, "基本设置", 10, 7, 281, 64, kVisible},
    {IDC_STARTUP, ControlKind::AutoCheckBox, "开机时启动“Velmora”", 29, 20, 168, 11, kTab},
    {IDC_STARTWITHIE, ControlKind::AutoCheckBox, "打开IE时启动“Velmora”", 29, 38, 168, 11, kTab},
    {IDC_SAVELOG, ControlKind::AutoCheckBox, "保存历史统计", 29, 54, 168, 11, kTab},
    {IDC_STATIC, ControlKind::GroupBox, "热键设置", 10, 76, 281, 32, kVisible},
    {IDC_STATIC, ControlKind::Text, "临时按下此键以禁止广告查杀功能", 29, 90, 146, 9,
     kVisible | SS_LEFT | WS_GROUP},
    {IDC_HOTKEY, ControlKind::ComboBox, "", 197, 88, 50, 117, kTab | CBS_DROPDOWNLIST | WS_VSCROLL,
     0, kHotkeys, 4},
    {IDC_STATIC, ControlKind::GroupBox, "提示设置", 10, 112, 281, 61, kVisible},
    {IDC_SOUNDPC, ControlKind::AutoCheckBox, "当关闭广告窗口时让PC小喇叭发声", 29, 123, 156, 12,
     kTab},
    {IDC_FLASHICON, ControlKind::AutoCheckBox, "关闭广告窗口时让程序图标闪烁几下", 29, 139, 156, 10,
     kTab},
    {IDC_SOUNDWAV, ControlKind::AutoCheckBox, "关闭广告窗口时播放wav文件", 29, 156, 156, 8, kTab},
    {IDC_TEST, ControlKind::PushButton, "测试", 197, 131, 50, 14, kTab},
    {IDC_CHOOSEWAV, ControlKind::PushButton, "wav文件...", 197, 152, 50, 14, kTab},
};

// An id has to be unique only within its dialog, so kAllowed uses the same ones. The buttons stand
// 21 units apart, from 15 to 120; a further one would go at 141.
const ControlTemplate kStats[] = {
    {IDC_LIST, ControlKind::ListBox, "", 7, 7, 232, 183, kList},
    {IDC_ADD, ControlKind::PushButton, "加入允许广告", 243, 15, 56, 14, kTab},
    {IDC_DELETE, ControlKind::PushButton, "删除", 243, 36, 56, 14, kTab},
    {IDC_CLEAR, ControlKind::PushButton, "清空", 243, 57, 56, 14, kTab},
    {IDC_BROWSE, ControlKind::PushButton, "浏览", 243, 78, 56, 14, kTab},
    {IDC_COPY, ControlKind::PushButton, "复制", 243, 99, 56, 14, kTab},
    {IDC_HISTORY, ControlKind::PushButton, "历史纪录", 243, 120, 56, 14, kTab},
};

// IDC_HISTORY has no row here, so looking it up on this page finds nothing.
const ControlTemplate kAllowed[] = {
    {IDC_LIST, ControlKind::ListBox, "", 7, 7, 232, 182, kList},
    {IDC_ADD, ControlKind::PushButton, "加入", 247, 15, 50, 14, kTab},
    {IDC_DELETE, ControlKind::PushButton, "删除", 247, 36, 50, 14, kTab},
    {IDC_CLEAR, ControlKind::PushButton, "清空", 247, 57, 50, 14, kTab},
    {IDC_BROWSE, ControlKind::PushButton, "浏览", 247, 78, 50, 14, kTab},
    {IDC_COPY, ControlKind::PushButton, "复制", 247, 99, 50, 14, kTab},
};

// ES_AUTOHSCROLL lets an address grow beyond the field's width; without it typing would stop at
// the right edge.
const ControlTemplate kAddress[] = {
    {IDC_ADDRESS, ControlKind::Edit, "", 7, 21, 198, 12, kTab | ES_AUTOHSCROLL | WS_BORDER},
    {IDOK, ControlKind::DefPushButton, "确定", 51, 48, 50, 14, kTab},
    {IDCANCEL, ControlKind::PushButton, "取消", 117, 48, 50, 14, kTab},
    {IDC_STATIC, ControlKind::Text, "加入允许广告的地址：", 7, 7, 192, 8,
     kVisible | SS_LEFT | WS_GROUP},
};

// Taking the array by reference lets the compiler deduce its length, so a row added to a dialog is
// counted by itself. A plain pointer does not compile here.
template <std::size_t N> constexpr int Count(const ControlTemplate (&)[N]) {
    return static_cast<int>(N);
}

// The two numbers after the point size are width and height. The main and address dialogs share a
// title, so a search by title can meet either. WS_EX_APPWINDOW gives the main dialog its taskbar
// button.
const DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "About Velmora", kSansFace, 8, 235, 55, kPopup, 0, kAbout, Count(kAbout)},
    {IDD_MAIN, MainWindowTitle, kSongFace, 9, 320, 243, kPopup | WS_VISIBLE, WS_EX_APPWINDOW, kMain,
     Count(kMain)},
    {IDD_GENERAL, "", kSongFace, 9, 306, 194, kChild, 0, kGeneral, Count(kGeneral)},
    {IDD_STATS, "", kSansFace, 8, 306, 202, kChild, 0, kStats, Count(kStats)},
    {IDD_ALLOWED, "", kSansFace, 8, 306, 202, kChild, 0, kAllowed, Count(kAllowed)},
    {IDD_ADDRESS, MainWindowTitle, kSongFace, 9, 218, 69, kPopup, 0, kAddress, Count(kAddress)},
};

// The last number is the row's level: the row at 0 holds the rows at 1 that follow it. Rows at
// level 1 with id 0 carry no command and part the groups.
const MenuItemTemplate kTrayMenu[] = {
    {0, "", 0},
    {ID_SHOW_SETTINGS, "设置...", 1},
    {0, "", 1},
    {ID_TOGGLE_BLOCKING, "开启", 1},
    {ID_SHOW_STATISTICS, "统计...", 1},
    {ID_SHOW_ALLOWED, "允许广告...", 1},
    {0, "", 1},
    {ID_ABOUT, "关于...", 1},
    {ID_HELP_PAGE, "帮助...", 1},
    {ID_EXIT, "退出  ", 1},
};

const MenuItemTemplate kHistoryMenu[] = {
    {0, "", 0},
    {ID_SHOW_HISTORY, "显示历史纪录", 1},
    {ID_CLEAR_HISTORY, "清空历史纪录", 1},
};

const MenuTemplate kMenus[] = {
    {IDR_TRAYMENU, kTrayMenu, static_cast<int>(sizeof kTrayMenu / sizeof kTrayMenu[0])},
    {IDR_HISTORYMENU, kHistoryMenu, static_cast<int>(sizeof kHistoryMenu / sizeof kHistoryMenu[0])},
};

// The 0 is a separator but takes a place in the count: seven commands and one gap make the 8 in
// kToolbars.
const UINT kToolbarButtons[] = {
    ID_SHOW_STATISTICS, 0,       ID_SHOW_ALLOWED,   ID_SHOW_SETTINGS, ID_ABOUT,
    ID_HELP_PAGE,       ID_EXIT, ID_TOGGLE_BLOCKING};

// Both toolbars share one button list and differ only in their pictures, so swapping them moves no
// command.
const ToolbarTemplate kToolbars[] = {
    {IDR_TOOLBAR_OFF, 16, 16, kToolbarButtons, 8, toolbar134},
    {IDR_TOOLBAR_ON, 16, 16, kToolbarButtons, 8, toolbar148},
};

// In the menu text the & marks the access key. The notice line has SS_NOPREFIX, so an & in either
// notice would show as it is.
const StringResource kStrings[] = {
    {IDS_ABOUTBOX, "&About Velmora..."},
    {IDS_SETTINGS_NOT_SAVED, "设置未能保存，修改仍在页面上"},
    {IDS_LIST_NOT_SAVED, "允许广告未能保存，修改仍在页面上"},
};

const IconResource kIcons[] = {
    {IDR_MAINFRAME, icon128},
    {IDI_FLASH, icon141},
    {IDI_OFF, icon145},
};

} // namespace

// The table only points at the arrays above, which live as long as the program. Its values are
// matched by position, so their order must follow ResourceTable's members.
extern const ResourceTable g_resourceTable = {
    kDialogs,  static_cast<int>(sizeof kDialogs / sizeof kDialogs[0]),
    kMenus,    static_cast<int>(sizeof kMenus / sizeof kMenus[0]),
    kToolbars, static_cast<int>(sizeof kToolbars / sizeof kToolbars[0]),
    kStrings,  static_cast<int>(sizeof kStrings / sizeof kStrings[0]),
    kIcons,    static_cast<int>(sizeof kIcons / sizeof kIcons[0]),
};

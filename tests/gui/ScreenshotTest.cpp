// Pictures of the Statistics page with real report lines, the Allowed page with real
// addresses and the About box, as a person would see them. Always drawn and checked; also
// saved as PNG files into $VELMORA_SCREENSHOT_DIR when it is set (screenshots/ by habit).
#include "channel/CSharedBlock.h"
#include "channel/ControlBlock.h"
#include "help/CAboutDlg.h"
#include "mainwnd/CMainDlg.h"
#include "pages/CAllowedPage.h"
#include "pages/CStatsPage.h"
#include "platform/Clock.h"
#include "res/ResourceIds.h"
#include "support/RecordingPorts.h"
#include "support/RecordingSound.h"
#include "support/SafetyTimer.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// 2003-02-25 09:05:07 UTC.
constexpr std::time_t kMorning = 1046163907;

// The Statistics test expects one list line for each entry, so adding or removing one here changes
// the 5 it asserts.
const char* const kReports[] = {
    "http://ads.example.com/popup.html?id=1",
    "http://www.例子.cn/广告/弹出窗口.htm",
    "http://banner.example.net/window?size=468x60&campaign=spring",
    "about:blank",
    "http://新闻.example.com.cn/tanchu/",
};

// One string of five CR LF lines; the Allowed page test counts on all five being loaded.
const char kAllowedList[] = "http://www.example.com/\r\n"
                            "http://mail.example.cn/登录.htm\r\n"
                            "http://bank.example.com.cn/safe/popup.asp\r\n"
                            "http://论坛.example.org/\r\n"
                            "www.sina.example\r\n";

// Grabs `widget` and keeps the picture beside the test and, if asked, in the shared folder.
QImage Shoot(QWidget* widget, const char* name) {
    // Delivers pending layout and paint events first, so the grab shows the page and selection
    // that were just set.
    QCoreApplication::processEvents();
    const QImage image = widget->grab().toImage();
    image.save(QString::fromStdString(testenv::Root() + "/" + name));
    // An unset and an empty variable both mean no second copy. A folder that cannot be made throws
    // and fails the test, while the results of both saves are ignored.
    if (const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR"); dir && *dir) {
        fs::create_directories(dir);
        image.save(QString::fromStdString(std::string(dir) + "/" + name));
    }
    return image;
}

// Not a blank rectangle: a picture with text on it has many colours.
int Colours(const QImage& image) {
    QSet<QRgb> colours;
    // Looks at every second pixel in both directions, a quarter of the picture. A null image has
    // no rows and gives 0.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        // kMorning is a UTC time, so with this zone the local time is 09:05:07 on any machine.
        testenv::SetEnv("TZ", "UTC");
        ::tzset();
        // The files and the install path must stand before dialog.Create, which loads them;
        // nothing loads them later.
        ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/WhiteList.txt", kAllowedList));
        ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/option.ini",
                                       "[NOTIFICATION]\r\nSOUNDPC=0\r\nFLASHICON=0\r\n"));
        ASSERT_TRUE(testreg::SetInstallPath(testenv::InstallDir()));
        ASSERT_TRUE(dialog.Create(IDD_MAIN));
        ASSERT_TRUE(peer.Create("Varnel", sizeof(ControlBlock)));
    }
    void TearDown() override { ::tzset(); }

    void Report(const char* text) {
        ASSERT_TRUE(peer.Lock(5000));
        // Pads a short text with zeros up to 199 bytes: the first report has 38, so 161 zeros wipe
        // out what a longer one left.
        std::strncpy(static_cast<ControlBlock*>(peer.GetView())->reportText, text, 199);
        peer.Unlock();
        // Sent, not posted: the dialog has taken the report when this returns, so the next one may
        // overwrite it.
        dialog.SendMessage(WM_TIMER, CMainDlg::kPollTimer);
    }

    // The recorders are declared before the dialog, so they exist before it and are destroyed
    // after it.
    RecordingSound sound;
    RecordingPorts ports;
    CMainDlg dialog;
    CSharedBlock peer;
};

TEST_F(Screenshots, StatisticsPageWithReports) {
    std::time_t now = kMorning;
    // The clock reads `now` by reference, so the reports fall at 09:05:07, 09:06:20, 09:07:33,
    // 09:08:46 and 09:09:59.
    ScopedClock clock([&] { return now; });
    for (const char* report : kReports) {
        Report(report);
        now += 73;
    }
    auto* stats = &dialog.m_tab.Statistics();
    ASSERT_EQ(stats->m_list.GetCount(), 5);
    stats->m_list.SetCurSel(1);
    dialog.ShowPage(CPageTabCtrl::StatisticsPage);
    ASSERT_TRUE(stats->IsWindowVisible());

    const QImage image = Shoot(dialog.Widget(), "statistics-page.png");
    // The widget's size is in logical pixels and the picture's in device pixels: at a ratio of 2
    // it is twice as wide and high.
    EXPECT_EQ(image.size(), dialog.Widget()->size() * dialog.Widget()->devicePixelRatio());
    EXPECT_GT(Colours(image), 8);
}

TEST_F(Screenshots, AllowedPageWithAddresses) {
    auto* allowed = &dialog.m_tab.Allowed();
    ASSERT_EQ(allowed->m_list.GetCount(), 5);
    allowed->m_list.SetCurSel(0);
    dialog.ShowPage(CPageTabCtrl::AllowedPage);
    ASSERT_TRUE(allowed->IsWindowVisible());

    const QImage image = Shoot(dialog.Widget(), "allowed-page.png");
    EXPECT_GT(Colours(image), 8);
}

TEST_F(Screenshots, AboutBox) {
    CAboutDlg about;
    QImage image;
    // The picture has to be taken while the box is open; EndDialog then lets RunModal return.
    RunModal(about, [&](CDialog& shown) {
        image = Shoot(shown.Widget(), "about-box.png");
        shown.EndDialog(IDOK);
    });
    // Still null if the box was never shown.
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(Colours(image), 8);
}

} // namespace

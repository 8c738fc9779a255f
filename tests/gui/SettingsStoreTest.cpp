// Loading and saving the settings: option.ini against the settings table, the pages'
// controls, the published record, the Run value and its autostart entry, and the install
// path that gates all of it.
#include "support/ChildHoldingFile.h"
#include "support/SettingsDialogFixture.h"
#include "support/Unprivileged.h"

#include "platform/Profile.h"
#include "settings/SetRunAtStartup.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using settingstest::SettingsDialogTest;

// Numbers and not flags, because option.ini can hold any integer and the dialog keeps it as read,
// for example 7 for StartWithIE or -1 for the hotkey.
struct Settings {
    int hotkeyIndex;
    int startWithIE;
    int startup;
    int saveLog;
    int soundPC;
    int soundWav;
    int flashIcon;
    std::string wavFile;
};

// What a load gives when a key is absent: hotkey index 0, everything on except the wav sound, and
// no wav path. Many of the rows below change just a few of these.
constexpr Settings kDefaults{0, 1, 1, 1, 1, 0, 1, ""};

// Writes all eight keys in the order SaveSettings uses. The line end is a parameter so that the
// same content can be tried with LF alone.
std::string FullFile(const Settings& s, const char* eol = "\r\n") {
    std::ostringstream out;
    out << "[HOTKEY]" << eol << "DISABLE=" << s.hotkeyIndex << eol << "[GENERAL]" << eol
        << "StartWithIE=" << s.startWithIE << eol << "Startup=" << s.startup << eol
        << "SaveLog=" << s.saveLog << eol << "[NOTIFICATION]" << eol << "SOUNDPC=" << s.soundPC
        << eol << "SOUNDWAV=" << s.soundWav << eol << "FLASHICON=" << s.flashIcon << eol
        << "WAVFILE=" << s.wavFile << eol;
    return out.str();
}

struct LoadRow {
    std::string name;
    std::optional<std::string> optionIni; // nullopt: no file
    Settings expected;
};

std::vector<LoadRow> LoadRows() {
    const Settings custom{2, 0, 0, 0, 0, 1, 0, "/snd/ding.wav"};
    // One slash and 299 letters, 300 bytes in all; the load keeps the first 255.
    const std::string long300 = "/" + std::string(299, 'w');
    // Numbers are read up to the first character that does not fit: "7x" gives 7, "0x1" gives 0,
    // "1.9" gives 1 and "abc" gives 0. A key with nothing after the equals sign reads as 0, while
    // a line without one counts as absent and gives the default. With duplicates the first section
    // of a name is the only one searched, so Startup=0 in the second [general] is not seen and
    // Startup stays 1.
    return {
        {"NoFile", std::nullopt, kDefaults},
        {"EmptyFile", "", kDefaults},
        {"EveryKeySet", FullFile(custom), custom},
        {"LfOnlyLines", FullFile(custom, "\n"), custom},
        {"MixedCaseNames",
         "[hotkey]\r\ndisable=3\r\n[General]\r\nSTARTWITHIE=0\r\nstartup=0\r\nsavelog=0\r\n"
         "[notification]\r\nSoundPc=0\r\nSoundWav=1\r\nFlashIcon=0\r\nWavFile=/a.wav\r\n",
         {3, 0, 0, 0, 0, 1, 0, "/a.wav"}},
        {"GarbageNumbers",
         "[HOTKEY]\r\nDISABLE=abc\r\n[GENERAL]\r\nStartWithIE=7x\r\nStartup=-0\r\n"
         "SaveLog=+2\r\n[NOTIFICATION]\r\nSOUNDPC= 3 \r\nSOUNDWAV=0x1\r\nFLASHICON=1.9\r\n",
         {0, 7, 0, 2, 3, 0, 1, ""}},
        {"KeysWithoutValuesReadAsZero",
         "[HOTKEY]\r\nDISABLE=\r\n[GENERAL]\r\nStartWithIE=\r\nStartup=\r\nSaveLog=\r\n"
         "[NOTIFICATION]\r\nSOUNDPC=\r\nSOUNDWAV=\r\nFLASHICON=\r\nWAVFILE=\r\n",
         {0, 0, 0, 0, 0, 0, 0, ""}},
        {"DuplicateSectionsAndKeysFirstWins",
         "[GENERAL]\r\nStartWithIE=0\r\nSTARTWITHIE=1\r\n[HOTKEY]\r\nDISABLE=1\r\n"
         "[general]\r\nStartup=0\r\nSaveLog=0\r\n[HOTKEY]\r\nDISABLE=2\r\n",
         {1, 0, 1, 1, 1, 0, 1, ""}},
        {"LinesWithoutEqualsIgnored",
         "[GENERAL]\r\nStartWithIE\r\nnonsense here\r\nSaveLog=0\r\n[NOTIFICATION]\r\n"
         "SOUNDPC\r\n",
         {0, 1, 1, 0, 1, 0, 1, ""}},
        {"HotkeyAboveRange", "[HOTKEY]\r\nDISABLE=7\r\n", {7, 1, 1, 1, 1, 0, 1, ""}},
        {"HotkeyBelowRange", "[HOTKEY]\r\nDISABLE=-1\r\n", {-1, 1, 1, 1, 1, 0, 1, ""}},
        {"WavPathCutTo255",
         "[NOTIFICATION]\r\nWAVFILE=" + long300 + "\r\n",
         {0, 1, 1, 1, 1, 0, 1, long300.substr(0, 255)}},
        {"StartupOtherThanOne", "[GENERAL]\r\nStartup=2\r\n", {0, 1, 2, 1, 1, 0, 1, ""}},
    };
}

class SettingsLoad : public SettingsDialogTest, public ::testing::WithParamInterface<LoadRow> {};

TEST_P(SettingsLoad, FillsMembersRecordAndControls) {
    const LoadRow& row = GetParam();
    ASSERT_TRUE(RegisterInstall());
    // An absent file and an empty one are separate cases, though both must give the defaults.
    if (row.optionIni) {
        ASSERT_TRUE(testenv::WriteFile(OptionFile(), *row.optionIni));
    }
    // Registered by an earlier run: a load with Startup other than 1 must take it back.
    SetRunAtStartup(1);
    ASSERT_TRUE(testenv::Exists(settingstest::AutostartEntry()));
    // Creating the dialog performs the load, so the file and the earlier registration have to be
    // in place by now.
    CreateDialog();
    const Settings& e = row.expected;

    // Filled only when the install path is accepted, so this shows that the load went through.
    EXPECT_EQ(dlg.m_installDir.str(), testenv::InstallDir());
    EXPECT_EQ(dlg.m_block.hotkeyIndex, e.hotkeyIndex);
    EXPECT_EQ(dlg.m_block.startWithIE, e.startWithIE);
    EXPECT_EQ(dlg.m_startup, e.startup);
    EXPECT_EQ(dlg.m_saveLog, e.saveLog);
    EXPECT_EQ(dlg.m_soundPC, e.soundPC);
    EXPECT_EQ(dlg.m_soundWav, e.soundWav);
    EXPECT_EQ(dlg.m_flashIcon, e.flashIcon);
    EXPECT_EQ(dlg.m_wavFile.str(), e.wavFile);

    // Published as read, whatever the range.
    const ControlBlock published = Published();
    EXPECT_EQ(published.hotkeyIndex, e.hotkeyIndex);
    EXPECT_EQ(published.startWithIE, e.startWithIE);

    CGeneralPage& page = General();
    // The combo box has entries 0 to 3. For 7 or -1 it shows no selection, while the member and
    // the published record keep the number.
    const bool inRange = e.hotkeyIndex >= 0 && e.hotkeyIndex <= 3;
    EXPECT_EQ(page.m_hotkeyCombo.GetCurSel(), inRange ? e.hotkeyIndex : -1);
    // Any value but 0 ticks the box, so Startup=2 shows a tick although it does not register the
    // program below.
    EXPECT_EQ(page.m_startupCheck.GetCheck(), e.startup != 0);
    EXPECT_EQ(page.m_startWithIECheck.GetCheck(), e.startWithIE != 0);
    EXPECT_EQ(page.m_saveLogCheck.GetCheck(), e.saveLog != 0);
    EXPECT_EQ(page.m_soundPCCheck.GetCheck(), e.soundPC != 0);
    EXPECT_EQ(page.m_flashIconCheck.GetCheck(), e.flashIcon != 0);
    EXPECT_EQ(page.m_soundWavCheck.GetCheck(), e.soundWav != 0);
    EXPECT_EQ(ChooserEnabled(), e.soundWav != 0);
    EXPECT_EQ(page.m_wavPath.str(), e.wavFile);

    // Only exactly 1 registers the program with the session.
    EXPECT_EQ(settingstest::RunValue().has_value(), e.startup == 1);
    // The Run value and the autostart entry have to come and go together; one without the other
    // would leave the two disagreeing.
    EXPECT_EQ(testenv::Exists(settingstest::AutostartEntry()), e.startup == 1);
    // Loading never writes the settings file.
    EXPECT_EQ(testenv::Exists(OptionFile()), row.optionIni.has_value());
}

INSTANTIATE_TEST_SUITE_P(OptionIni, SettingsLoad, ::testing::ValuesIn(LoadRows()),
                         [](const auto& info) { return info.param.name; });

// The sections and keys of a profile file, "SECTION/Key=value", in file order.
std::vector<std::string> Entries(const std::string& text) {
    std::vector<std::string> entries;
    std::string section;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at LF, so the CR of a CR LF line is still attached and would spoil the
        // comparisons.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // A section line is not an entry itself; it becomes the prefix of those after it. In
        // "[HOTKEY]" the bracket closes at 7, so 6 characters are taken from position 1.
        if (line.front() == '[')
            section = line.substr(1, line.find(']') - 1);
        else
            entries.push_back(section + "/" + line);
    }
    return entries;
}

TEST_F(SettingsDialogTest, SaveWritesANewFileInTableOrderFromTheControls) {
    ASSERT_TRUE(RegisterInstall());
    CreateDialog();
    CGeneralPage& page = General();
    // Most controls are moved away from their defaults, so a value saved from the old members
    // instead of the page would show.
    page.m_startupCheck.SetCheck(BST_UNCHECKED);
    page.m_startWithIECheck.SetCheck(BST_UNCHECKED);
    page.m_saveLogCheck.SetCheck(BST_UNCHECKED);
    page.m_hotkeyCombo.SetCurSel(2);
    page.m_soundPCCheck.SetCheck(BST_UNCHECKED);
    page.m_flashIconCheck.SetCheck(BST_CHECKED);
    page.m_soundWavCheck.SetCheck(BST_CHECKED);
    // The bytes above 0x7F have to reach the file unchanged; the last expected entry repeats them.
    page.m_wavPath = "/snd/\xc9\xf9\xd2\xf4 a.wav";
    ASSERT_FALSE(testenv::Exists(OptionFile()));

    // Called directly and not through OK, which would load afterwards and hide what the save alone
    // leaves behind.
    dlg.SaveSettings();

    const std::string text = testenv::ReadFile(OptionFile());
    EXPECT_EQ(Entries(text),
              (std::vector<std::string>{
                  "HOTKEY/DISABLE=2", "GENERAL/StartWithIE=0", "GENERAL/Startup=0",
                  "GENERAL/SaveLog=0", "NOTIFICATION/SOUNDPC=0", "NOTIFICATION/SOUNDWAV=1",
                  "NOTIFICATION/FLASHICON=1", "NOTIFICATION/WAVFILE=/snd/\xc9\xf9\xd2\xf4 a.wav"}));
    // The first LF must come right after the first CR. If the file had no CR LF at all, npos + 1
    // would wrap to 0 and the check would fail too.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "lines end with CR LF";
    // The members follow the controls; nothing is published by a save.
    EXPECT_EQ(dlg.m_block.hotkeyIndex, 2);
    EXPECT_EQ(dlg.m_soundWav, 1);
    // The member is already 2 but the record still has 0: publishing belongs to the load that
    // follows a save at OK.
    EXPECT_EQ(Published().hotkeyIndex, 0);
    // The save itself withdrew the registration made when the dialog was created, because the
    // startup box is clear.
    EXPECT_FALSE(settingstest::RunValue().has_value());
    EXPECT_FALSE(testenv::Exists(settingstest::AutostartEntry()));
}

// The files replaced in the install folder and the registry store's folder, in order.
class ReplacementLog {
public:
    // A file that is replaced by renaming a temporary one over it shows up as a move into the
    // folder. The descriptor is non-blocking, so reading an empty queue returns at once.
    explicit ReplacementLog(const std::vector<std::string>& folders)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const std::string& folder : folders)
            // Creations of the temporary files keep the kernel from merging repeated
            // replacements of one name into one event.
            ::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO | IN_CREATE);
    }
    // Closing the descriptor removes its watches as well.
    ~ReplacementLog() { ::close(m_fd); }
    ReplacementLog(const ReplacementLog&) = delete;
    ReplacementLog& operator=(const ReplacementLog&) = delete;

    // Tells whether the notification descriptor was opened; it says nothing about the single
    // watches.
    bool Ready() const { return m_fd >= 0; }
    // Empties the queue, so a second call would give only what happened since the first.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        // The bytes are read in place as inotify_event, so the buffer needs that type's alignment.
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            // Both an empty queue, which reads as -1 here, and an error end the loop.
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Creations are watched just to keep the moves apart, so they are passed over
                // here.
                if (event->len > 0 && (event->mask & IN_MOVED_TO))
                    names.emplace_back(event->name);
                // Events differ in size: `len` counts the name with its padding, and the next
                // event starts right behind it.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
};

TEST_F(SettingsDialogTest, SaveChangesTheRunValueBetweenStartWithIEAndStartup) {
    ASSERT_TRUE(RegisterInstall());
    CreateDialog();
    // The default Startup=1 has registered the program, so the save below has something to remove.
    ASSERT_TRUE(settingstest::RunValue().has_value());
    General().m_startupCheck.SetCheck(BST_UNCHECKED);
    // Made after the dialog, so the replacements of its creation are not logged, and the registry
    // store has already been written to its folder.
    ReplacementLog log({testenv::InstallDir(), testenv::ConfigDir() + "/velmora"});
    ASSERT_TRUE(log.Ready());

    dlg.SaveSettings();

    ASSERT_FALSE(settingstest::RunValue().has_value());
    // Runs of replacements of one file; the store may be replaced more than once in a row.
    std::vector<std::string> runs;
    std::string last;
    int count = 0;
    // Closes the current run, such as "option.ini x2". The count is left out for the registry
    // store, whose number of replacements is not fixed. Before the first name the count is 0 and
    // nothing is added.
    auto flush = [&] {
        if (count > 0)
            runs.push_back(last + (last == "registry.reg" ? "" : " x" + std::to_string(count)));
    };
    for (const std::string& name : log.Names()) {
        // A change of name ends one run and starts the next at 0; the increment below then counts
        // this name.
        if (name != last) {
            flush();
            last = name;
            count = 0;
        }
        ++count;
    }
    // The last run has no following name to close it.
    flush();
    // Each profile write replaces option.ini: DISABLE and StartWithIE, then the Run value
    // goes, then Startup and the five others; the allowed list last.
    EXPECT_EQ(runs, (std::vector<std::string>{"option.ini x2", "registry.reg", "option.ini x6",
                                              "WhiteList.txt x1"}));
}

TEST_F(SettingsDialogTest, SaveKeepsUnknownKeysAndSectionsAndChangesKnownOnesInPlace) {
    ASSERT_TRUE(RegisterInstall());
    // The names are in lower case and mixed with foreign entries, so the save has to find its key
    // without regard to case and change the value where it stands.
    ASSERT_TRUE(testenv::WriteFile(OptionFile(), "[Extra]\r\nKeep=me\r\n[general]\r\nstartup=0\r\n"
                                                 "Custom=5\r\n"));
    CreateDialog();
    General().m_startupCheck.SetCheck(BST_CHECKED);
    dlg.SaveSettings();

    const std::vector<std::string> entries = Entries(testenv::ReadFile(OptionFile()));
    // Stops here if entries were lost, because the next lines index the first three.
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0], "Extra/Keep=me");
    // The new value appears under the old spelling of section and key.
    EXPECT_EQ(entries[1], "general/startup=1");
    EXPECT_EQ(entries[2], "general/Custom=5");
    // A second line with the same text would mean that the key was added instead of changed.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "general/startup=1"), 1);
    char buffer[16] = {};
    // The file had no [HOTKEY] section, so the save must have added it. The fallback "x" would
    // show a missing key, which a fallback of "0" would hide.
    GetPrivateProfileStringA("HOTKEY", "DISABLE", "x", buffer, sizeof buffer, OptionFile().c_str());
    EXPECT_STREQ(buffer, "0");
}

TEST_F(SettingsDialogTest, HotkeyOutsideTheListIsSavedAsNoSelection) {
    ASSERT_TRUE(RegisterInstall());
    ASSERT_TRUE(testenv::WriteFile(OptionFile(), "[HOTKEY]\r\nDISABLE=9\r\n"));
    CreateDialog();
    ASSERT_EQ(Published().hotkeyIndex, 9);
    // The combo box cannot show 9, so from here on the page no longer knows the number.
    ASSERT_EQ(General().m_hotkeyCombo.GetCurSel(), -1);

    // The save takes -1 from the combo box and writes it, and the load reads it back and publishes
    // it: 9 turns into -1 although the user changed nothing.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);

    char buffer[16] = {};
    GetPrivateProfileStringA("HOTKEY", "DISABLE", "x", buffer, sizeof buffer, OptionFile().c_str());
    EXPECT_STREQ(buffer, "-1");
    EXPECT_EQ(Published().hotkeyIndex, -1);
    EXPECT_EQ(General().m_hotkeyCombo.GetCurSel(), -1);
}

TEST_F(SettingsDialogTest, OkPublishesThePagesChoicesAndTheListReload) {
    ASSERT_TRUE(RegisterInstall());
    CreateDialog();
    // No list file exists when the dialog is created, so nothing has been reported as reloaded
    // yet.
    ASSERT_EQ(Published().listReloaded, 0);
    General().m_hotkeyCombo.SetCurSel(3);
    General().m_startWithIECheck.SetCheck(BST_UNCHECKED);
    // Added to the page alone; it reaches the file only through OK.
    Allowed().m_list.AddString("http://www.example.com/");

    // OK saves the page to the files and then loads them, and that load is what publishes the new
    // values.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);

    const ControlBlock published = Published();
    EXPECT_EQ(published.hotkeyIndex, 3);
    EXPECT_EQ(published.startWithIE, 0);
    EXPECT_EQ(published.listReloaded, 1) << "WhiteList.txt was written and read back";
    EXPECT_EQ(testenv::ReadFile(AllowedFile()), "http://www.example.com/\r\n");
    // Reading the list back must not put the saved address on the page a second time.
    EXPECT_EQ(Allowed().m_list.GetCount(), 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(SettingsDialogTest, FirstStartWithoutOptionsRegistersWithTheSession) {
    ASSERT_TRUE(RegisterInstall());
    CreateDialog();
    const std::optional<std::string> run = settingstest::RunValue();
    ASSERT_TRUE(run.has_value());
    // The dialog runs inside the test program, so the registered path is that of the test itself.
    EXPECT_EQ(*run, fs::read_symlink("/proc/self/exe").string());
    const std::string entry = testenv::ReadFile(settingstest::AutostartEntry());
    EXPECT_NE(entry.find("Exec="), std::string::npos) << entry;
}

TEST_F(SettingsDialogTest, UntickingStartupRemovesTheAutostartEntryAtOk) {
    ASSERT_TRUE(RegisterInstall());
    CreateDialog();
    // Makes sure there is an entry to remove; without it the checks after OK would pass for
    // nothing.
    ASSERT_TRUE(testenv::Exists(settingstest::AutostartEntry()));
    General().m_startupCheck.SetCheck(BST_UNCHECKED);
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(settingstest::RunValue().has_value());
    EXPECT_FALSE(testenv::Exists(settingstest::AutostartEntry()));
    // The 0 has gone to the file and come back, so the next start will not register the program
    // again.
    EXPECT_EQ(dlg.m_startup, 0);
}

TEST_F(SettingsDialogTest, UnwritableAutostartFolderIsSilentAndTheChoiceIsStillStored) {
    ASSERT_TRUE(RegisterInstall());
    // Starts unregistered, so that ticking the box and pressing OK is what asks for the entry that
    // cannot be made.
    ASSERT_TRUE(testenv::WriteFile(OptionFile(), "[GENERAL]\r\nStartup=0\r\n"));
    // A plain file where the folder should be: no entry can be made, even by root.
    ASSERT_TRUE(testenv::WriteFile(testenv::ConfigDir() + "/autostart", "not a folder"));
    CreateDialog();
    General().m_startupCheck.SetCheck(BST_CHECKED);

    dlg.SendMessage(WM_COMMAND, IDOK, 0);

    char buffer[16] = {};
    // The fallback "x" tells a key that was not written from one that holds a value.
    GetPrivateProfileStringA("GENERAL", "Startup", "x", buffer, sizeof buffer,
                             OptionFile().c_str());
    EXPECT_STREQ(buffer, "1");
    EXPECT_EQ(dlg.m_startup, 1);
    // The load after the save finds Startup=1 and ticks the box again: the failed entry does not
    // undo the user's choice.
    EXPECT_EQ(General().m_startupCheck.GetCheck(), BST_CHECKED);
    EXPECT_EQ(testenv::ReadFile(testenv::ConfigDir() + "/autostart"), "not a folder");
}

// Install paths that must stop both operations before anything happens.
struct BadPathRow {
    std::string name;
    // The rows are built before the tests run, so whatever needs a test's own folders or registry
    // waits in this function until the test calls it.
    std::function<void()> arrange;
};

std::vector<BadPathRow> BadPathRows() {
    return {
        {"KeyMissing", [] {}},
        {"ValueMissing",
         [] {
             HKEY key = nullptr;
             // Creates the key without storing a path in it, which is a different case from a key
             // that does not exist.
             RegCreateKeyExA(HKEY_LOCAL_MACHINE, settingstest::kProgramKey, 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr);
             RegCloseKey(key);
         }},
        {"LongerThan200Bytes",
         [] {
             std::string dir = testenv::InstallDir();
             // Adds 61 bytes a round until the path has 200 or more. The folders are then really
             // created, so the length is the only reason left to refuse it.
             while (dir.size() < 200)
                 dir += "/" + std::string(60, 'd');
             fs::create_directories(dir);
             settingstest::RegisterInstallDir(dir);
         }},
        {"DirectoryMissing",
         [] { settingstest::RegisterInstallDir(testenv::InstallDir() + "/missing"); }},
        {"BelowARegularFile",
         [] {
             // A path that runs through a plain file can never name a directory.
             testenv::WriteFile(testenv::Root() + "/plain", "");
             settingstest::RegisterInstallDir(testenv::Root() + "/plain/velmora");
         }},
        {"EmptyValue", [] { settingstest::RegisterInstallDir(""); }},
    };
}

class SettingsBadInstallPath : public SettingsDialogTest,
                               public ::testing::WithParamInterface<BadPathRow> {
protected:
    // Everything on disk below the test's root, except the registry store, as path → content.
    static std::vector<std::string> Files() {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(testenv::Root())) {
            const std::string path = entry.path().string();
            // Leaves out the registry store and what lies below the runtime folder, so that the
            // comparison covers just the files a save or a load could touch. A find result of 0
            // means that the path begins with that folder.
            if (entry.is_regular_file() && path.find("registry") == std::string::npos &&
                path.find(testenv::RuntimeDir()) != 0)
                files.push_back(path + "=" + testenv::ReadFile(path));
        }
        // The iterator promises no order, and two listings are compared element by element.
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_P(SettingsBadInstallPath, LoadAndSaveDoNothing) {
    // Has to come before the dialog, which looks at the install path when it is created.
    GetParam().arrange();
    CreateDialog();
    // The start-up publication of the dialog, with its settings members as constructed.
    ASSERT_EQ(Published().startWithIE, 1);
    EXPECT_TRUE(dlg.m_installDir.IsEmpty());
    EXPECT_FALSE(settingstest::RunValue().has_value());

    // The peer's view of the settings bytes, marked so that any publication shows.
    PeerView()->hotkeyIndex = 42;
    // The dialog's own members hold 0 and 1 at this point, so a publication of either would
    // replace the 42.
    PeerView()->startWithIE = 42;
    CGeneralPage& page = General();
    // Edits that a working save would store, so that an empty comparison below cannot be mistaken
    // for a refusal.
    page.m_hotkeyCombo.SetCurSel(1);
    page.m_soundWavCheck.SetCheck(BST_CHECKED);
    page.m_startupCheck.SetCheck(BST_CHECKED);
    page.m_wavPath = "/edited.wav";
    Allowed().m_list.AddString("kept");
    // Taken after the dialog's creation and the edits, so a difference can only come from the OK.
    const std::vector<std::string> before = Files();

    dlg.SendMessage(WM_COMMAND, IDOK, 0); // SaveSettings, then LoadSettings

    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Published().hotkeyIndex, 42);
    EXPECT_EQ(Published().startWithIE, 42);
    EXPECT_EQ(Published().listReloaded, 0);
    EXPECT_FALSE(settingstest::RunValue().has_value());
    EXPECT_FALSE(testenv::Exists(settingstest::AutostartEntry()));
    // Members as they were, the page as the user left it.
    EXPECT_EQ(dlg.m_block.hotkeyIndex, 0);
    // The save has to stop before it copies the page into the members: the wav box is ticked, yet
    // the member is still 0.
    EXPECT_EQ(dlg.m_soundWav, 0);
    EXPECT_EQ(dlg.m_wavFile.str(), "");
    EXPECT_TRUE(dlg.m_installDir.IsEmpty());
    // The load has to stop too, or it would overwrite the page with the stored or default
    // settings.
    EXPECT_EQ(page.m_hotkeyCombo.GetCurSel(), 1);
    EXPECT_EQ(page.m_soundWavCheck.GetCheck(), BST_CHECKED);
    EXPECT_EQ(page.m_wavPath.str(), "/edited.wav");
    EXPECT_EQ(Allowed().m_list.GetCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Registry, SettingsBadInstallPath, ::testing::ValuesIn(BadPathRows()),
                         [](const auto& info) { return info.param.name; });

TEST_F(SettingsDialogTest, ReadOnlyInstallFolderStopsLoadAndSave) {
    ASSERT_TRUE(testenv::WriteFile(OptionFile(), "[HOTKEY]\r\nDISABLE=2\r\n"));
    ASSERT_TRUE(RegisterInstall());
    // Entering and reading stay allowed and only writing is taken away. The option file has to be
    // written before this.
    ASSERT_EQ(::chmod(testenv::InstallDir().c_str(), 0555), 0);
    // Root is not bound by permission bits, so the folder would be writable for a test that runs
    // as root.
    unprivileged::Run([&] {
        CreateDialog();
        // The file says 2 and can be read, but an unwritable folder is refused as a whole, so the
        // default 0 is what is published.
        EXPECT_EQ(Published().hotkeyIndex, 0);
        EXPECT_TRUE(dlg.m_installDir.IsEmpty());
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_EQ(testenv::ReadFile(OptionFile()), "[HOTKEY]\r\nDISABLE=2\r\n");
    });
    ::chmod(testenv::InstallDir().c_str(), 0755);
    EXPECT_EQ(testenv::ReadFile(OptionFile()), "[HOTKEY]\r\nDISABLE=2\r\n");
}

// WhiteList.txt exists but could not be read when the settings were loaded: the page does
// not hold the user's list, so OK must leave the file as it is.
class UnreadAllowedList : public SettingsDialogTest {
protected:
    // Does not create the dialog: each test first puts the file in its own kind of trouble, and
    // the load must meet it.
    void SetUp() override {
        ASSERT_TRUE(RegisterInstall());
        ASSERT_TRUE(testenv::WriteFile(AllowedFile(), kBefore));
    }
    void TypeAnAddressAndPressOk() {
        // An empty page shows that the load failed as arranged; otherwise the later comparison of
        // the file would prove nothing.
        EXPECT_EQ(Allowed().m_list.GetCount(), 0) << "the list was read after all";
        Allowed().m_list.AddString("typed.example");
        // A plain save at this point would replace the two kept lines with the typed one.
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
    }
    static constexpr const char* kBefore = "kept.example\r\nalso.example\r\n";
};

TEST_F(UnreadAllowedList, NoPermissionToReadIt) {
    // Takes away all access, the owner's too; the load then runs without privileges so that this
    // has an effect.
    ASSERT_EQ(::chmod(AllowedFile().c_str(), 0), 0);
    unprivileged::Run([&] {
        CreateDialog();
        TypeAnAddressAndPressOk();
    });
    // Gives access back first, so the file can be read here even when the test does not run as
    // root.
    ASSERT_EQ(::chmod(AllowedFile().c_str(), 0600), 0);
    EXPECT_EQ(testenv::ReadFile(AllowedFile()), kBefore);
}

TEST_F(UnreadAllowedList, HeldByAnotherProgramAtTheLoadThenFree) {
    {
        // Holds the file for the length of this block: the load inside meets it busy, and by the
        // time OK is pressed it is free.
        ChildHoldingFile holder(AllowedFile());
        ASSERT_TRUE(holder.Holding());
        CreateDialog();
    }
    TypeAnAddressAndPressOk();
    // Being free again is not enough for the save to write: what counts is that the page was
    // filled without the file's entries.
    EXPECT_EQ(testenv::ReadFile(AllowedFile()), kBefore);
    // OK loaded again and could read it this time: the page takes the file's entries, and the
    // typed one stays beside them, still unsaved, rather than vanish.
    ASSERT_EQ(Allowed().m_list.GetCount(), 3);
    // The page now holds the file's two entries and the typed one, so this OK may write. The typed
    // address comes first because it was on the page before the others were read.
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(testenv::ReadFile(AllowedFile()), "typed.example\r\n" + std::string(kBefore));
}

TEST_F(UnreadAllowedList, NotARegularFile) {
    // mkfifo fails if the name is taken, so the regular file has to go first.
    ASSERT_EQ(::unlink(AllowedFile().c_str()), 0);
    ASSERT_EQ(::mkfifo(AllowedFile().c_str(), 0600), 0);
    CreateDialog(); // a FIFO must not hold the load until a writer comes
    TypeAnAddressAndPressOk();
    // Asks for the type only, since opening the FIFO to read it would wait for a writer. It also
    // shows that the save did not put a regular file in its place.
    EXPECT_EQ(fs::symlink_status(AllowedFile()).type(), fs::file_type::fifo);
}

TEST_F(UnreadAllowedList, MissingAtTheLoadIsCreatedAtOk) {
    // A missing list is not an unread one: there are no entries to lose, so the save may create
    // the file.
    ASSERT_EQ(::unlink(AllowedFile().c_str()), 0);
    CreateDialog();
    TypeAnAddressAndPressOk();
    EXPECT_EQ(testenv::ReadFile(AllowedFile()), "typed.example\r\n");
}

TEST_F(SettingsDialogTest, InstallPathGoneAfterStartKeepsTheLoadedDirectory) {
    ASSERT_TRUE(RegisterInstall());
    ASSERT_TRUE(testenv::WriteFile(OptionFile(), "[HOTKEY]\r\nDISABLE=2\r\n"));
    CreateDialog();
    ASSERT_EQ(dlg.m_installDir.str(), testenv::InstallDir());
    // This folder is never created, so the next look at the registry finds a path that is refused.
    ASSERT_TRUE(settingstest::RegisterInstallDir(testenv::Root() + "/elsewhere"));
    // Differs from the loaded 2, so a save that got past the path check would show in the member
    // and in the file.
    General().m_hotkeyCombo.SetCurSel(1);

    dlg.SendMessage(WM_COMMAND, IDOK, 0);

    EXPECT_EQ(dlg.m_installDir.str(), testenv::InstallDir());
    // Still the loaded 2 and not the 1 chosen on the page: the save gave up before it read the
    // controls, and the remembered directory was not used in place of the registered one.
    EXPECT_EQ(dlg.m_block.hotkeyIndex, 2);
    EXPECT_EQ(testenv::ReadFile(OptionFile()), "[HOTKEY]\r\nDISABLE=2\r\n");
}

} // namespace

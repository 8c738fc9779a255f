// The first start as a desktop user meets it: the menu entry's command run from an install
// with nothing registered, what the program says when started without a data folder, and its
// answers to --help and --version. Every case runs copies of the real binaries, laid out as
// an install lays them out, in its own runtime, config and data folders.
#include "platform/WindowTitleLock.h"
#include "support/ChildEnvironment.h"
#include "support/ChildProcess.h"
#include "support/MainDialogHarness.h"
#include "support/RecordPeer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto kProtocolBound = 5000ms;
constexpr auto kExitBound = 10000ms;

// The value of `key` in the configured menu entry, as written.
std::string DesktopEntryValue(const std::string& key) {
    std::ifstream in(VELMORA_DESKTOP_ENTRY);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool ExitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override { m_bin = testenv::Root() + "/prefix/bin/"; }

    // Puts a binary into the test's bin folder: a hard link when the file system allows,
    // else a copy. Either way the process sees its own path there, as after an install.
    void Place(const std::string& from, const std::string& name) {
        std::error_code ec;
        fs::create_directories(m_bin, ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::create_hard_link(from, m_bin + name, ec);
        if (ec) {
            ec.clear();
            fs::copy_file(from, m_bin + name, ec);
        }
        ASSERT_FALSE(ec) << from << ": " << ec.message();
    }
    void Install() {
        Place(VELMORA_BINARY, "velmora");
        Place(VELMORA_SETUP_BINARY, "velmora-setup");
    }

    // Starts what the menu entry starts: its program, found in the test's bin folder, with the
    // entry's arguments.
    std::unique_ptr<ChildProcess> StartFromMenuEntry() {
        const std::vector<std::string> exec = Words(DesktopEntryValue("Exec"));
        if (exec.size() < 2 || fs::path(exec[0]).filename() != "velmora-setup") {
            ADD_FAILURE() << "unexpected Exec line: " << DesktopEntryValue("Exec");
            return nullptr;
        }
        return std::make_unique<ChildProcess>(
            m_bin + "velmora-setup", std::vector<std::string>(exec.begin() + 1, exec.end()),
            ChildEnvironment());
    }

    bool WaitUntilRunning(ChildProcess& child) {
        return WaitFor(
            [&] {
                return child.Running() && WindowTitleLock::IsTaken("Velmora") &&
                       (peer.IsOpen() || peer.Open());
            },
            kExitBound);
    }

    // What `velmora-setup show` prints, or nothing when it fails.
    std::optional<std::string> RegisteredPath() {
        ChildProcess show(m_bin + "velmora-setup", {"show"}, ChildEnvironment());
        std::optional<std::string> line = show.ReadLine(kExitBound);
        if (!ExitedWith(show.WaitExit(kExitBound), 0))
            return std::nullopt;
        return line;
    }

    int RunVarnel(const std::vector<std::string>& args) {
        ChildProcess varnel(VARNEL_BINARY, args, ChildEnvironment());
        const auto status = varnel.WaitExit(kExitBound * 2);
        EXPECT_TRUE(ExitedWith(status, 0)) << varnel.StandardError();
        return status.value_or(-1);
    }

    std::string m_bin;
    RecordPeer peer;
};

TEST_F(FirstStart, MenuEntryRegistersThePrivateDataFolderAndTheProgramKeepsReports) {
    EXPECT_EQ(DesktopEntryValue("TryExec"), Words(DesktopEntryValue("Exec")).front());
    Install();
    auto velmora = StartFromMenuEntry();
    ASSERT_TRUE(velmora && velmora->Started());
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();

    const std::string data = testenv::DataDir() + "/velmora";
    ASSERT_TRUE(fs::is_directory(data));
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(RegisteredPath(), data);
    // The installer's tool became the program: same process, the binary beside it.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(velmora->Pid()) + "/exe").string(),
              m_bin + "velmora");

    // The title is taken before the start-up's publication, which clears the text field; the
    // autostart entry is written by the settings load that comes after it.
    ASSERT_TRUE(
        WaitFor([&] { return fs::exists(testenv::ConfigDir() + "/autostart/velmora.desktop"); },
                kExitBound));
    ASSERT_EQ(RunVarnel({"report", "http://ads.example/first-start"}), 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            return testenv::ReadFile(data + "/Log.txt").find("http://ads.example/first-start") !=
                   std::string::npos;
        },
        kProtocolBound))
        << "Log.txt: " << testenv::ReadFile(data + "/Log.txt");
    EXPECT_EQ(fs::status(data + "/Log.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << "the history is the user's own";
    // Starting with the session is on by default; its entry names the program for TryExec.
    EXPECT_NE(testenv::ReadFile(testenv::ConfigDir() + "/autostart/velmora.desktop")
                  .find("\nTryExec=" + m_bin + "velmora\n"),
              std::string::npos);

    velmora->Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(velmora->WaitExit(kExitBound), 0));
    EXPECT_EQ(velmora->StandardError().find("no data folder"), std::string::npos)
        << velmora->StandardError();
}

TEST_F(FirstStart, MenuEntryLeavesARegisteredFolderAlone) {
    Install();
    ASSERT_TRUE(RegisterInstallDir(testenv::InstallDir()));
    ASSERT_TRUE(testenv::WriteFile(testenv::InstallDir() + "/option.ini", QuietOptions()));
    auto velmora = StartFromMenuEntry();
    ASSERT_TRUE(velmora && velmora->Started());
    ASSERT_TRUE(WaitUntilRunning(*velmora)) << velmora->StandardError();

    EXPECT_EQ(RegisteredPath(), testenv::InstallDir());
    EXPECT_FALSE(fs::exists(testenv::DataDir() + "/velmora"));
    velmora->Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(velmora->WaitExit(kExitBound), 0));
}

TEST_F(FirstStart, StartWithoutTheProgramBesideItFailsAndSaysWhy) {
    Place(VELMORA_SETUP_BINARY, "velmora-setup");
    ChildProcess start(m_bin + "velmora-setup", {"start"}, ChildEnvironment());
    EXPECT_TRUE(ExitedWith(start.WaitExit(kExitBound), 1));
    EXPECT_NE(start.StandardError().find("cannot run " + m_bin + "velmora"), std::string::npos)
        << start.StandardError();
}

struct MissingFolderRow {
    std::string name;
    std::string registered; // nothing registered when empty
    std::string said;
    mode_t mode = 0; // the registered folder is made with this mode, unless 0
    std::string fix = "velmora-setup install-path DATA/velmora";
};

class MissingDataFolder : public FirstStart,
                          public ::testing::WithParamInterface<MissingFolderRow> {};

TEST_P(MissingDataFolder, ProgramSaysOnceWhatIsMissingAndRunsOnRegisteringNothing) {
    const MissingFolderRow& row = GetParam();
    Install();
    if (!row.registered.empty()) {
        ASSERT_TRUE(RegisterInstallDir(testenv::Root() + row.registered));
    }
    if (row.mode != 0) {
        const std::string folder = testenv::Root() + row.registered;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), row.mode), 0);
    }
    ChildProcess velmora(m_bin + "velmora", {}, ChildEnvironment());
    ASSERT_TRUE(WaitUntilRunning(velmora)) << velmora.StandardError();
    // It runs on: a report is still handled.
    peer.PlaceReport("http://ads.example/unkept");
    EXPECT_TRUE(WaitFor([&] { return peer.ReportText().empty(); }, kProtocolBound));
    velmora.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(velmora.WaitExit(kExitBound), 0));

    const std::string said = velmora.StandardError();
    const auto placed = [](std::string text) {
        for (const auto& [marker, path] :
             {std::pair<std::string, std::string>{"ROOT", testenv::Root()},
              {"DATA", testenv::DataDir()}})
            if (const std::size_t at = text.find(marker); at != std::string::npos)
                text.replace(at, marker.size(), path);
        return text;
    };
    EXPECT_EQ(Count(said, placed(row.said)), 1u) << said;
    EXPECT_EQ(Count(said, "velmora: to fix it, run: " + placed(row.fix) + "\n"), 1u) << said;
    EXPECT_EQ(Count(said, "to fix it"), 1u) << said;
    // The program never registers a folder itself.
    const auto registered = RegisteredPath();
    if (row.registered.empty()) {
        EXPECT_FALSE(registered) << *registered;
    } else {
        EXPECT_EQ(registered, testenv::Root() + row.registered);
    }
    EXPECT_FALSE(fs::exists(testenv::DataDir() + "/velmora"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MissingDataFolder,
    ::testing::ValuesIn(std::vector<MissingFolderRow>{
        {"NothingRegistered", "", "velmora: no data folder is registered"},
        {"RegisteredFolderIsGone", "/gone",
         "velmora: the registered data folder \"ROOT/gone\" is not a folder velmora can write"},
        {"RegisteredValueIsTooLongToRead", "/" + std::string(240, 'x'),
         "velmora: the registered data folder (longer than the 199 bytes velmora reads) is not "
         "a folder velmora can write"},
        {"OthersCanWriteInTheFolder", "/shared",
         "velmora: the registered data folder \"ROOT/shared\" is not used: other users can "
         "write in it",
         0777, "chmod go-w ROOT/shared"},
        {"OthersCanWriteInTheStickyFolder", "/sticky",
         "velmora: the registered data folder \"ROOT/sticky\" is not used: other users can "
         "write in it",
         01777, "chmod go-w ROOT/sticky"},
    }),
    [](const auto& info) { return info.param.name; });

struct InfoRow {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> printed;
};

class InfoOption : public ::testing::TestWithParam<InfoRow> {};

TEST_P(InfoOption, AnswersAndEndsBeforeAnythingStarts) {
    auto environment = ChildEnvironment();
    // Qt would abort on a platform it lacks: the answer must come before Qt starts.
    environment["QT_QPA_PLATFORM"] = "no-such-platform";
    ChildProcess velmora(VELMORA_BINARY, GetParam().args, environment);
    std::string out;
    while (auto line = velmora.ReadLine(kExitBound))
        out += *line + "\n";
    EXPECT_TRUE(ExitedWith(velmora.WaitExit(kExitBound), 0)) << velmora.StandardError();
    for (const std::string& text : GetParam().printed)
        EXPECT_NE(out.find(text), std::string::npos) << "no \"" << text << "\" in:\n" << out;
    // The shared record was never made, and nothing was said of the data folder.
    EXPECT_FALSE(fs::exists(testenv::RuntimeDir() + "/Varnel"));
    EXPECT_EQ(velmora.StandardError(), "");
}

const std::vector<std::string> kUsageTexts = {"usage: velmora [--help | --version]",
                                              "popup-advertisement blocker",
                                              "registry.reg",
                                              "XDG_RUNTIME_DIR",
                                              "TMPDIR",
                                              "XDG_CONFIG_HOME",
                                              "XDG_DATA_HOME",
                                              "VELMORA_REGISTRY",
                                              "QT_QPA_PLATFORM",
                                              "velmora-setup",
                                              "varnel",
                                              "help.htm",
                                              "Log.txt"};

INSTANTIATE_TEST_SUITE_P(Rows, InfoOption,
                         ::testing::ValuesIn(std::vector<InfoRow>{
                             {"Help", {"--help"}, kUsageTexts},
                             {"ShortHelp", {"-h"}, kUsageTexts},
                             {"Version", {"--version"}, {"velmora " VELMORA_PROJECT_VERSION "\n"}},
                             {"AfterAnIgnoredArgument",
                              {"--ignored", "--version"},
                              {"velmora " VELMORA_PROJECT_VERSION}},
                         }),
                         [](const auto& info) { return info.param.name; });

} // namespace

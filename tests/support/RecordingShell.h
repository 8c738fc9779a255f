// A shell that records what it is asked to open or start, in order, and answers with
// scripted results. Installed for its lifetime.
#pragma once

#include "platform/Shell.h"

#include <ostream>
#include <string>
#include <vector>

struct ShellCall {
    enum class Kind { Open, Spawn };
    Kind kind;
    std::vector<std::string> args; // Open: {target}; Spawn: the argument vector
    int showCommand;

    static ShellCall Open(std::string target, int showCommand = SW_SHOW) {
        return {Kind::Open, {std::move(target)}, showCommand};
    }
    static ShellCall Spawn(std::vector<std::string> argv, int showCommand = SW_SHOW) {
        return {Kind::Spawn, std::move(argv), showCommand};
    }
    bool operator==(const ShellCall&) const = default;
};

inline void PrintTo(const ShellCall& call, std::ostream* out) {
    *out << (call.kind == ShellCall::Kind::Open ? "Open(" : "Spawn(");
    for (std::size_t i = 0; i < call.args.size(); ++i)
        *out << (i ? ", " : "") << '"' << call.args[i] << '"';
    *out << "; show " << call.showCommand << ')';
}

class RecordingShell : public ShellBackend {
public:
    RecordingShell() : m_previous(SetShellBackend(this)) {}
    ~RecordingShell() override { SetShellBackend(m_previous); }
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    int Open(const std::string& target, int showCommand) override {
        calls.push_back(ShellCall::Open(target, showCommand));
        return openResult;
    }
    int Spawn(const std::vector<std::string>& argv, int showCommand) override {
        calls.push_back(ShellCall::Spawn(argv, showCommand));
        return spawnResult;
    }

    std::vector<ShellCall> calls;
    int openResult = SHELL_EXECUTE_OK; // e.g. SE_ERR_NOASSOC to drive a fallback
    int spawnResult = static_cast<int>(WINEXEC_OK);

private:
    ShellBackend* m_previous;
};

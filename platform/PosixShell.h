// The Linux shell service: documents and addresses go to `xdg-open`, command lines become
// processes started with posix_spawnp. Nothing passes through a command interpreter.
#pragma once

#include "Shell.h"

#include <chrono>

class PosixShell : public ShellBackend {
public:
    // `xdg-open` normally returns as soon as it has started the viewer; one that is still
    // running after `openWait` counts as a success and is reaped later.
    explicit PosixShell(std::chrono::milliseconds openWait = std::chrono::seconds(2))
        : m_openWait(openWait) {}

    // An address ("scheme://..." or "mailto:...") or the path of an existing file or folder
    // goes to {"xdg-open", target}; a path that names nothing (ShellExecuteA refuses it
    // before, but this class can be used on its own) gives ERROR_FILE_NOT_FOUND and starts
    // nothing. A target that begins with a dash can only be a relative path (an
    // address begins with its scheme) and is passed as "./-..." so that the opener does not
    // take it for an option. Exit 0 gives SHELL_EXECUTE_OK, 2 ERROR_FILE_NOT_FOUND, any
    // other failure or a missing `xdg-open` SE_ERR_NOASSOC.
    int Open(const std::string& target, int showCommand) override;

    // Starts argv[0] with argv and does not wait for it. WINEXEC_OK once started;
    // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (3), ERROR_ACCESS_DENIED or
    // ERROR_BAD_FORMAT as the start failed; 0 when the system is out of resources.
    int Spawn(const std::vector<std::string>& argv, int showCommand) override;

    // Starts argv[0] (an absolute path) with argv in its own session, all three standard
    // descriptors on /dev/null and no other descriptor of ours, and does not wait for it:
    // a program that must outlive a caller whose standard output is a pipe to someone
    // else. 0 once started, else the errno of the failed start.
    static int StartDetached(const std::vector<std::string>& argv);

    // "scheme://..." with a scheme as addresses spell it, or "mailto:...".
    static bool IsAddress(const std::string& text);

private:
    std::chrono::milliseconds m_openWait;
};

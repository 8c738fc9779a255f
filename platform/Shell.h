// Opening documents and addresses with the desktop's associated program, and starting
// programs from a command line, as the shell calls of the original platform do. Neither ever
// goes through a command interpreter: what is started gets an argument vector.
#pragma once

#include "WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Results of ShellExecuteA: greater than 32 on success, otherwise an error code.
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SHELL_EXECUTE_OK = 42; // the success value this layer returns
// WinExec's success value (any value greater than 31 means success).
constexpr UINT WINEXEC_OK = 33;

// The platform hands the result back as an instance handle that callers cast to a number;
// these two convert both ways.
inline HINSTANCE ShellCode(int code) {
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code));
}
inline int ShellResult(HINSTANCE result) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(result));
}

// Verb "open" (or no verb): `file` is an address with a scheme ("scheme://..." or
// "mailto:...") or the path of an existing file or folder, relative paths taken from
// `directory` when one is given; the desktop's associated program opens it. A path that names
// nothing gives ERROR_FILE_NOT_FOUND without starting anything, as does an empty or null
// `file`; other verbs give SE_ERR_NOASSOC. `parameters` and `showCommand` have no meaning for
// opening a document here and are not used.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand);
inline HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                              LPCSTR directory, int showCommand) {
    return ShellExecuteA(owner, verb, file, parameters, directory, showCommand);
}

// Splits `commandLine` by the rules of CommandLine::Split and starts the program it names
// with those arguments, without waiting for it. Returns WINEXEC_OK (33) once started,
// ERROR_FILE_NOT_FOUND when there is no such program, 0 for an empty line.
UINT WinExec(LPCSTR commandLine, UINT showCommand);

// The service behind both calls. ShellExecuteA has checked the verb, joined a relative path
// to its directory and refused a path that names nothing, so Open sees only addresses and
// existing paths; WinExec has split the line and found a program name.
class ShellBackend {
public:
    virtual ~ShellBackend() = default;
    // Hands an address or an existing path to the desktop's opener; returns a
    // ShellExecuteA code.
    virtual int Open(const std::string& target, int showCommand) = 0;
    // Starts argv[0] (searched in PATH unless it holds a slash) with argv; returns a WinExec
    // code.
    virtual int Spawn(const std::vector<std::string>& argv, int showCommand) = 0;
};

// Installs the backend that serves the calls above (nullptr: the system's own) and returns
// the one installed before, so a test can put it back.
ShellBackend* SetShellBackend(ShellBackend* backend);

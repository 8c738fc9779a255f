// Another process that holds a file open with sharing denied for as long as this object
// lives, as a text editor or a second program might.
#pragma once

#include "platform/CFile.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class ChildHoldingFile {
public:
    explicit ChildHoldingFile(const std::string& path) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0)
            return;
        if (::pipe(release) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // The child touches nothing but the file and the two pipes.
            ::close(ready[0]);
            ::close(release[1]);
            CFile file;
            const char answer =
                file.Open(path.c_str(),
                          CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary)
                    ? 'y'
                    : 'n';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            char done;
            while (::read(release[0], &done, 1) < 0) {
            }
            file.Close();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = 'n';
        if (m_pid > 0 && ::read(ready[0], &answer, 1) == 1)
            m_holding = answer == 'y';
        ::close(ready[0]);
    }
    ChildHoldingFile(const ChildHoldingFile&) = delete;
    ChildHoldingFile& operator=(const ChildHoldingFile&) = delete;
    ~ChildHoldingFile() {
        if (m_release >= 0)
            ::close(m_release); // the child's read returns 0 and it lets go
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

    // True once the child has the file open.
    bool Holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_holding = false;
};

// The real velmora-host started by a test with pipes on all three standard descriptors, as
// a browser starts it. The destructor kills and reaps a host that is still running.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class HostProcess {
public:
    explicit HostProcess(const std::string& program) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // Chromium passes the caller's origin; the host must not care.
        std::string origin = "chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/";
        char* argv[] = {const_cast<char*>(program.c_str()), origin.data(), nullptr};
        if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
        ::fcntl(m_err, F_SETFL, O_NONBLOCK);
        ::signal(SIGPIPE, SIG_IGN);
    }

    ~HostProcess() {
        CloseInput();
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (m_out >= 0)
            ::close(m_out);
        if (m_err >= 0)
            ::close(m_err);
    }

    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    bool WriteRaw(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_in, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Send(const std::string& json) {
        std::string frame(4, '\0');
        const std::uint32_t length = static_cast<std::uint32_t>(json.size());
        std::memcpy(frame.data(), &length, 4);
        return WriteRaw(frame + json);
    }

    void CloseInput() {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }

    // The next message the host wrote, waiting at most `timeout`.
    std::optional<std::string> Receive(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (m_buffer.size() >= 4) {
                std::uint32_t length = 0;
                std::memcpy(&length, m_buffer.data(), 4);
                if (m_buffer.size() >= 4 + length) {
                    std::string message = m_buffer.substr(4, length);
                    m_buffer.erase(0, 4 + length);
                    return message;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            struct pollfd entry {
                m_out, POLLIN, 0
            };
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[65536];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Bytes the host wrote that did not make a whole message.
    const std::string& Leftover() const { return m_buffer; }

    // The host's wait status, once it has ended within `timeout`.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_status) {
            int status = 0;
            const pid_t rc = ::waitpid(m_pid, &status, WNOHANG);
            if (rc == m_pid) {
                m_status = status;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            ::usleep(10 * 1000);
        }
        return m_status;
    }

    std::string StandardError() {
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(m_err, chunk, sizeof chunk)) > 0)
            m_stderr.append(chunk, static_cast<std::size_t>(n));
        return m_stderr;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_buffer;
    std::string m_stderr;
    std::optional<int> m_status;
};

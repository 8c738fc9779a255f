// A notification area that records every request, in order, with a copy of its record, and
// answers with a scripted result. Installed for its lifetime.
#pragma once

#include "platform/qt/ShellNotify.h"

#include <cstring>
#include <string>
#include <vector>

class NotifyAreaRecorder : public NotifyAreaBackend {
public:
    struct Request {
        DWORD message;
        NOTIFYICONDATAA data;
        std::string Tip() const {
            return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip));
        }
    };

    NotifyAreaRecorder() : m_previous(SetNotifyAreaBackend(this)) {}
    ~NotifyAreaRecorder() override { SetNotifyAreaBackend(m_previous); }
    NotifyAreaRecorder(const NotifyAreaRecorder&) = delete;
    NotifyAreaRecorder& operator=(const NotifyAreaRecorder&) = delete;

    BOOL Notify(DWORD message, const NOTIFYICONDATAA& data) override {
        requests.push_back(Request{message, data});
        return result;
    }

    // The requests of one kind (NIM_ADD, NIM_MODIFY, NIM_DELETE), in order.
    std::vector<Request> Of(DWORD message) const {
        std::vector<Request> out;
        for (const Request& r : requests)
            if (r.message == message)
                out.push_back(r);
        return out;
    }

    std::vector<Request> requests;
    BOOL result = TRUE;

private:
    NotifyAreaBackend* m_previous;
};

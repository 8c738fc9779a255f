// A system of any family and version for the version query, installed for its lifetime, so
// tests can drive code that chooses by platform family or version.
#pragma once

#include "platform/Version.h"

#include <cstring>

class FakeVersion : public VersionBackend {
public:
    // Which records the faked system answers: both, the basic one only (systems older than
    // the extended record), or none.
    enum class Records { Both, BasicOnly, None };

    FakeVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build = 0,
                Records records = Records::Both)
        : m_records(records), m_previous(SetVersionBackend(this)) {
        info.dwPlatformId = platformId;
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
        info.dwBuildNumber = build;
    }
    ~FakeVersion() override { SetVersionBackend(m_previous); }
    FakeVersion(const FakeVersion&) = delete;
    FakeVersion& operator=(const FakeVersion&) = delete;

    OSVERSIONINFOEXA Describe() const override { return info; }
    bool AcceptsRecord(bool extended) const override {
        return m_records == Records::Both || (m_records == Records::BasicOnly && !extended);
    }

    void SetServicePack(const char* text) {
        std::strncpy(info.szCSDVersion, text, sizeof(info.szCSDVersion) - 1);
    }

    OSVERSIONINFOEXA info{};

private:
    Records m_records;
    VersionBackend* m_previous;
};

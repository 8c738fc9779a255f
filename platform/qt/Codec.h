// Conversion between the program's 8-bit code page 936 text and Qt's Unicode strings.
#pragma once

#include <QString>

#include <string>

class Codec {
public:
    // Bytes that are not valid code page 936 become U+FFFD, one per byte; nothing is lost
    // from the caller's bytes, which stay as they were.
    static QString ToQt(const char* bytes, int length = -1);
    static QString ToQt(const std::string& bytes) {
        return ToQt(bytes.data(), static_cast<int>(bytes.size()));
    }
    // Characters that code page 936 cannot hold become '?'.
    static std::string FromQt(const QString& text);
};

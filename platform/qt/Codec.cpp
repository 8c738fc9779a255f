#include "Codec.h"

#include "platform/IconvConverter.h"

#include <cstring>

namespace {

// Code page 936 keeps bytes below 0x80 as ASCII, so such text needs no converter.
bool IsAscii(const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

QString Codec::ToQt(const char* bytes, int length) {
    if (!bytes)
        return {};
    std::size_t left = length < 0 ? std::strlen(bytes) : static_cast<std::size_t>(length);
    if (IsAscii(bytes, left))
        return QString::fromLatin1(bytes, static_cast<qsizetype>(left));
    thread_local IconvConverter cd("UTF-8", "CP936");
    if (!cd.Valid())
        return QString::fromLatin1(bytes, static_cast<qsizetype>(left));
    cd.Reset();
    std::string utf8;
    const char* in = bytes;
    while (left > 0) {
        if (cd.Convert(in, left, utf8))
            break;
        utf8 += "\xEF\xBF\xBD"; // U+FFFD for the byte that is not code page 936
        ++in;
        --left;
        cd.Reset();
    }
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Codec::FromQt(const QString& text) {
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1().toStdString();
    thread_local IconvConverter cd("CP936", "UTF-8");
    QByteArray utf8 = text.toUtf8();
    if (!cd.Valid())
        return text.toLatin1().toStdString();
    cd.Reset();
    std::string out;
    const char* in = utf8.constData();
    std::size_t left = static_cast<std::size_t>(utf8.size());
    while (left > 0) {
        if (cd.Convert(in, left, out))
            break;
        out += '?';
        // Skip the whole UTF-8 sequence of the character that has no code page 936 form.
        std::size_t skip = 1;
        while (skip < left && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
            ++skip;
        in += skip;
        left -= skip;
        cd.Reset();
    }
    return out;
}

// Feeds arbitrary bytes to the native host's input side: the framing, the message parser and
// the report text, and the allowed entries with the settings message made from them.
#include "AllowRequest.h"
#include "AllowedList.h"
#include "ExtensionMessage.h"
#include "FrameReader.h"
#include "ReportText.h"
#include "SettingsMessage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);

    // The stream arrives in pieces of varying size; frames come out whole, never longer
    // than the limit.
    FrameReader reader;
    std::size_t pos = 0;
    std::size_t step = 1;
    bool tooLong = false;
    while (pos < size && !tooLong) {
        const std::size_t count = std::min(step, size - pos);
        reader.Feed(bytes + pos, count);
        pos += count;
        step = step * 3 % 257 + 1;
        std::string payload;
        FrameReader::Result result;
        while ((result = reader.Next(payload)) == FrameReader::Result::Frame) {
            if (payload.size() > FrameReader::MaxLength)
                std::abort();
            ExtensionMessage::Message message;
            std::string error, entry;
            if (ExtensionMessage::Parse(payload, message, error)) {
                const std::string text = ReportText::FromUtf8(message.url);
                if (text.size() > ReportText::MaxBytes || text.find('\0') != std::string::npos)
                    std::abort();
                // An accepted host name is one entry: no line end, nothing but a name's bytes.
                if (AllowRequest::HostEntry(message.host, entry) &&
                    entry.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.") !=
                        std::string::npos)
                    std::abort();
            } else if (error.empty()) {
                std::abort();
            }
        }
        tooLong = result == FrameReader::Result::TooLong;
    }

    // Any bytes as a report address and as a list file.
    const std::string whole(bytes, size);
    const std::string text = ReportText::FromUtf8(whole);
    if (text.size() > ReportText::MaxBytes || text.find('\0') != std::string::npos)
        std::abort();
    std::vector<CString> lines;
    for (std::size_t start = 0; start < whole.size();) {
        const std::size_t end = std::min(whole.find('\n', start), whole.size());
        lines.emplace_back(whole.substr(start, end - start));
        start = end + 1;
    }
    SettingsMessage::Settings settings;
    settings.allowed = AllowedList::Entries(lines);
    std::size_t kept = 0;
    const std::string json = SettingsMessage::Build(settings, 4096, kept);
    if (json.size() > 4096 || kept > settings.allowed.size())
        std::abort();
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || parsed.at("allowed").size() != kept)
        std::abort();
    return 0;
}

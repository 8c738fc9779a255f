/*
 * Turns one already decoded set of record fields into text, either a line per field or a single
 * JSON object. Both forms pass the report text through TextCodec, which escapes it but adds no
 * quotes, so the surrounding quotes are written here.
 */
#include "RecordPrinter.h"

#include "TextCodec.h"

std::string RecordPrinter::Plain(const ControlBlockReader::Fields& fields) {
    std::string out;
    out += "reportText: \"" + TextCodec::ToDisplay(fields.reportText, TextCodec::Style::Plain) +
           "\"\n";
    out += "reportTextBytes: " + std::to_string(fields.reportText.size()) + "\n";
    out += "disabled: " + std::to_string(fields.disabled) + "\n";
    out += "startWithIE: " + std::to_string(fields.startWithIE) + "\n";
    out += "hotkeyIndex: " + std::to_string(fields.hotkeyIndex) + "\n";
    out += "listReloaded: " + std::to_string(fields.listReloaded) + "\n";
    return out;
}

std::string RecordPrinter::Json(const ControlBlockReader::Fields& fields) {
    std::string padding(reinterpret_cast<const char*>(fields.padding), sizeof fields.padding);
    std::string out = "{";
    out += "\"reportText\":\"" + TextCodec::ToDisplay(fields.reportText, TextCodec::Style::Json) +
           "\"";
    // ToDisplay replaces undecodable bytes with escape text, so the hex form is what keeps the
    // field's exact bytes recoverable.
    out += ",\"reportTextHex\":\"" + TextCodec::Hex(fields.reportText) + "\"";
    out += ",\"disabled\":" + std::to_string(fields.disabled);
    out += ",\"startWithIE\":" + std::to_string(fields.startWithIE);
    out += ",\"hotkeyIndex\":" + std::to_string(fields.hotkeyIndex);
    out += ",\"listReloaded\":" + std::to_string(fields.listReloaded);
    out += ",\"paddingHex\":\"" + TextCodec::Hex(padding) + "\"";
    out += "}\n";
    return out;
}

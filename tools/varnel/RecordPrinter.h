// How the peer shows a record: one field per line, or one JSON object per line.
#pragma once

#include "channel/ControlBlockReader.h"

#include <string>

class RecordPrinter {
public:
    static std::string Plain(const ControlBlockReader::Fields& fields);
    static std::string Json(const ControlBlockReader::Fields& fields);
};

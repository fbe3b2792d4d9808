#pragma once

#include "core/JsonDecoded.h"

#include <QString>

namespace rc::json {

// An entry of a list or dictionary read with json::fromJsonEachEntry that did
// not decode: its key in a dictionary (empty in a list) and why.
struct SkippedEntry {
    QString key;
    DecodeError error;
};

} // namespace rc::json

#pragma once

// The archived dictionaries of the editor's event databases and the
// conversions that read their loosely typed values.

#include "platform/KeyedArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace rc::FCPMissingReferenceParser {

using ArchivedDictionary = QHash<QString, platform::ArchivedValue>;

// The classes an event database's archived column may hold.
const QSet<QString> &allowedArchiveClasses();

// The root dictionary of a keyed archive restricted to allowedArchiveClasses(),
// with its text-keyed entries (others left out); nothing for any other root
// or any decoding failure.
std::optional<ArchivedDictionary> unarchiveDictionary(const QByteArray &bytes);

// The entries of a dictionary value whose keys are all texts; nothing for any
// other value.
std::optional<ArchivedDictionary> textKeyedDictionary(const platform::ArchivedValue &value);

// Each takes a decoded value or nothing.
// A text; the texts of a list joined with ", " (nothing when it has none).
std::optional<QString> stringValue(const platform::ArchivedValue *value);
// A whole number; a fractional one cut toward zero; a text of decimal digits
// with an optional sign and nothing else, within 64 bits.
std::optional<qint64> int64Value(const platform::ArchivedValue *value);
std::optional<int> intValue(const platform::ArchivedValue *value);
// Any number; a text that parses in full in the C locale and does not begin
// with a blank.
std::optional<double> doubleValue(const platform::ArchivedValue *value);

} // namespace rc::FCPMissingReferenceParser

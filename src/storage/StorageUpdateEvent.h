#pragma once

#include "storage/StoredLibraryData.h"

#include <QMetaType>
#include <QString>

namespace rc {

// Who changed a stored library record. The media management page writes
// records itself with page3Self and ignores events of that source, so it
// does not react to its own writes.
enum class StorageUpdateSource { page1Auto, page3Self, manual };

inline size_t qHash(StorageUpdateSource source, size_t seed = 0) noexcept { return ::qHash(int(source), seed); }

// One change of a library's stored record; in memory only (no JSON form).
struct StorageUpdateEvent {
    QString key;            // the library bundle's path
    StoredLibraryData data; // the record in its new state, whole
    StorageUpdateSource source = StorageUpdateSource::page1Auto;
};

} // namespace rc

Q_DECLARE_METATYPE(rc::StorageUpdateEvent)

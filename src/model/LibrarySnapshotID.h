#pragma once

#include "core/JsonDecoded.h"
#include "model/FCPMediaFile.h"

#include <QList>
#include <QString>

#include <optional>

namespace rc {

// A digest of the library store's content at one moment: caches computed
// from the libraries (the reverse index, stored folder analyses) are valid
// only while it stays the same. It covers the library keys, the counts of
// original and link files, the originals' paths and sizes and the links'
// targets and sizes (not where the links lie inside the bundles).
struct LibrarySnapshotID {
    QString hash; // 64 lower-case hex digits; empty for an empty store

    bool operator==(const LibrarySnapshotID &) const = default;

    // One library as the digest sees it: its key and its two file lists
    // (absent lists count as empty).
    struct Entry {
        QString key;
        const QList<FCPMediaFile> *originalFiles = nullptr;
        const QList<FCPMediaFile> *symbolicLinkFiles = nullptr;
    };
    static LibrarySnapshotID compute(QList<Entry> entries);

    // From the store's map (QHash or QMap of key to any record with
    // `std::optional<QList<FCPMediaFile>> originalFiles` and
    // `symbolicLinkFiles`). Pure: callers pass a copy from their task.
    template<typename Map>
    static LibrarySnapshotID compute(const Map &libraries)
    {
        QList<Entry> entries;
        entries.reserve(libraries.size());
        for (auto it = libraries.cbegin(); it != libraries.cend(); ++it) {
            const auto &record = it.value();
            entries.append(Entry{it.key(), record.originalFiles ? &*record.originalFiles : nullptr,
                                 record.symbolicLinkFiles ? &*record.symbolicLinkFiles : nullptr});
        }
        return compute(std::move(entries));
    }

    QJsonValue toJson() const;
    static json::Decoded<LibrarySnapshotID> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc

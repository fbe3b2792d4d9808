#pragma once

#include "core/JsonDecoded.h"
#include "core/JsonPullReader.h"
#include "storage/ReverseIndexView.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc {

// What a start reads of "cross_analysis_index.json" to adopt it: the keys
// of the primary dictionary without their references, the stable-key
// dictionary whole, and the hash. The primary dictionary is a function of
// the library records (and of the links' real folders): the adoption makes
// it again from the records, which the start reads anyway, and only checks
// that the saved one names exactly the same keys. The stable-key dictionary
// holds what the records do not: each file's volume key, looked up on its
// volume when the index was built. Every member is required; a reference
// list of the primary dictionary must be a list.
struct SavedIndexForAdoption {
    // The primary dictionary's keys, in the file's order (a key given twice
    // is there twice), as UTF-8 side by side in one buffer: only looked up
    // once, 100,000 texts of their own cost more than the lookups.
    struct Keys {
        QByteArray utf8;
        QList<qsizetype> ends; // where each key ends in `utf8`

        qsizetype size() const { return ends.size(); }
        QByteArrayView at(qsizetype i) const
        {
            const qsizetype from = i == 0 ? 0 : ends.at(i - 1);
            return QByteArrayView(utf8.constData() + from, ends.at(i) - from);
        }
        void append(QByteArrayView key)
        {
            utf8.append(key);
            ends.append(utf8.size());
        }
    };
    Keys primaryIndex;
    // Read as a list first, then put into a dictionary of its final size:
    // grown entry by entry, 50,000 keys of 70 characters were hashed again
    // at every doubling.
    struct StableKeys {
        MediaSourceReferenceIndex index;
    };
    StableKeys stableKeyIndex;
    QString snapshotHash;
    QDateTime storedAt;

    static json::Decoded<SavedIndexForAdoption> fromJson(const QJsonValue &value, const QString &path);
    static bool readJson(json::PullReader &in, SavedIndexForAdoption &out);

    // The file read; nothing when it is missing, unreadable or does not
    // decode as a saved index.
    static std::optional<SavedIndexForAdoption> read(const QString &path);
};

} // namespace rc

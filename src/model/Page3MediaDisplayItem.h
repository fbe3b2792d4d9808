#pragma once

#include "model/FCPMediaFile.h"
#include "model/Page3FileRef.h"

#include <QString>

#include <variant>

namespace rc {

// One row of the page 3 media list: a volume header, an event header or a
// file. The ids are "vol_", "evt_" or "file_" followed by the key of the
// volume, event or file. In memory only.
struct Page3MediaDisplayItem {
    struct VolumeHeader {
        QString id;
        QString volumeName;
        qint64 fileCount = 0;
        qint64 videoCount = 0;
        qint64 audioCount = 0;
        qint64 imageCount = 0;
        bool isNetwork = false;
        bool isInternal = false;
    };
    struct EventHeader {
        QString id;
        QString volumeName;
        QString eventName;
        qint64 fileCount = 0;
        qint64 videoCount = 0;
        qint64 audioCount = 0;
        qint64 imageCount = 0;
    };
    struct File {
        QString id;
        QString volumeName;
        QString eventName;
        Page3FileRef file; // the library's record, shared
        double indent = 0; // a display length
    };

    std::variant<VolumeHeader, EventHeader, File> row;

    static QString volumeHeaderID(const QString &key) { return QStringLiteral("vol_") + key; }
    static QString eventHeaderID(const QString &key) { return QStringLiteral("evt_") + key; }
    static QString fileID(const QString &key) { return QStringLiteral("file_") + key; }

    QString id() const
    {
        return std::visit([](const auto &r) { return r.id; }, row);
    }
};

} // namespace rc

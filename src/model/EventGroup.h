#pragma once

#include "core/JsonDecoded.h"
#include "model/FCPMediaFile.h"

#include <QList>
#include <QString>

namespace rc {

// The media of one editor event on page 3. Identified by id (the group's key).
// Stored inside the page 3 preprocess snapshot: all three members are written
// and required.
struct EventGroup {
    QString id;
    QString eventName;
    QList<FCPMediaFile> files;

    QJsonValue toJson() const;
    static json::Decoded<EventGroup> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, EventGroup &out);
};

} // namespace rc

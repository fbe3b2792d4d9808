#pragma once

#include "core/JsonCoding.h"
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
};

} // namespace rc

#pragma once

// What the tests of the transfer records share: table cells for optional
// texts and the linked media files that transfers take as sources.

#include "model/FCPMediaFile.h"

#include <QFileInfo>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc::test {

// A table cell of an optional text: "<none>" is absent.
inline std::optional<QString> opt(const QString &text)
{
    return text == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(text);
}

// A library file that is a link to `target` (absent: a link whose target
// could not be read).
inline FCPMediaFile linkFile(const QString &url, qint64 sizeBytes, const std::optional<QString> &target)
{
    FCPMediaFile f;
    f.id = QUuid::createUuid();
    f.url = url;
    f.name = QFileInfo(url).fileName();
    f.sizeBytes = sizeBytes;
    f.isSymlink = true;
    f.symlinkTarget = target;
    return f;
}

} // namespace rc::test

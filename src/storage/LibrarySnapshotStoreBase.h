#pragma once

#include "core/BookmarkResolution.h"

#include <QObject>
#include <QString>

namespace rc {

// The part of a per-library snapshot store that does not depend on the
// snapshot type: the signal (moc cannot read a template) and the file naming.
class LibrarySnapshotStoreBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The first 16 hex digits of the SHA-256 of the path's UTF-8 bytes. Any thread.
    static QString snapshotKey(const QString &libraryPath) { return sha256Hex(libraryPath).left(16); }

signals:
    // After each debounced write batch (false when a write failed).
    void persisted(bool ok);
};

} // namespace rc

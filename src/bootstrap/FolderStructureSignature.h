#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class StartupRestoreServices;

// One registered folder as the signature sees it.
struct FolderSignatureEntry {
    QString path;
    double scanTime = 0; // seconds since 1970, 0 without a cached structure
    qint64 itemCount = 0;
};

// The fingerprint of the registered media folders as last seen: any change
// of a folder's path, its last scan time or its top-level item count, and
// any added or removed folder that has a path, changes it. 64 lower-case
// hexadecimal digits (SHA-256). The folders' order does not matter.
QString folderStructureSignatureOf(QList<FolderSignatureEntry> entries);

// The entries of the registered folders (a folder without a resolved or
// last known path is left out), loading the structure store synchronously
// when it has not been read yet. Main thread.
QList<FolderSignatureEntry> folderSignatureEntries(StartupRestoreServices &services);

QCoro::Task<QString> folderStructureSignature(StartupRestoreServices &services);

// The shortest decimal text that reads back as the same double; a whole
// number ends in ".0" ("0.0", "1700000000.0", "1700000000.25").
QString shortestDoubleText(double value);

} // namespace rc

#pragma once

// Fixtures shared by the tests of the per-file stores (file analysis and
// duplicate files): the store file as JSON, unreadable files moved aside, a
// storage folder that refuses writes.

#include "KeptOriginalTesting.h"
#include "support/GlobalPoolBlocker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>

namespace rc::test {

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeJsonFile(const QString &path, const QJsonObject &object)
{
    writeBytes(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

inline QJsonObject readJsonFile(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// Ways to make every write into the storage folder fail.
enum class UnwritableBy { readOnlyFolder, fileInPlaceOfFolder };

// Gives false when the way does not stop writes here (a read-only folder does
// not stop root): the caller skips.
inline bool makeStorageUnwritable(const QString &storageFolder, UnwritableBy how)
{
    if (how == UnwritableBy::fileInPlaceOfFolder) {
        QDir(storageFolder).removeRecursively();
        writeBytes(storageFolder, "not a folder");
        return true;
    }
    QDir().mkpath(storageFolder);
    QFile::setPermissions(storageFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(storageFolder + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return false;
    }
    return true;
}

inline void makeStorageWritableAgain(const QString &storageFolder)
{
    QFileInfo info(storageFolder);
    if (info.isDir())
        QFile::setPermissions(storageFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    else if (info.exists())
        QFile::remove(storageFolder);
}

} // namespace rc::test

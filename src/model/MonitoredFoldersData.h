#pragma once

#include "model/MonitoredFolder.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace rc {

// The whole of "monitored_folders.json". The service writes version 1 and
// uses a file of any other version as holding no folders.
struct MonitoredFoldersData {
    qint64 version = 1;
    QList<MonitoredFolder> folders;

    QJsonValue toJson() const;
    // Strict: one folder that fails to read fails the whole file.
    static json::Decoded<MonitoredFoldersData> fromJson(const QJsonValue &value, const QString &path);
    // Entry by entry: a folder that fails to read costs that folder alone and
    // lands in `skipped` for the caller's log; the file still fails when its
    // own members ("version", the "folders" array) are missing or mistyped.
    static json::Decoded<MonitoredFoldersData> fromJsonEachEntry(const QJsonValue &value, const QString &path,
                                                                 QList<json::DecodeError> *skipped = nullptr);
};

// The whole of "monitored_folder_library_cache.json": for each monitored
// folder, keyed by its upper-case UUID text, the paths of the libraries found
// in it.
struct MonitoredFolderLibraryCacheData {
    qint64 version = 1;
    QHash<QString, QStringList> librariesByFolder;

    QJsonValue toJson() const;
    static json::Decoded<MonitoredFolderLibraryCacheData> fromJson(const QJsonValue &value, const QString &path);
    // Entry by entry: a folder's entry whose value is not a list of paths is
    // left out and lands in `skipped`; the file still fails on its own members.
    static json::Decoded<MonitoredFolderLibraryCacheData>
    fromJsonEachEntry(const QJsonValue &value, const QString &path, QList<json::DecodeError> *skipped = nullptr);
};

} // namespace rc

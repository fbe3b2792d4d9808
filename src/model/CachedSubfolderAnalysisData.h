#pragma once

#include "core/JsonDecoded.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

namespace rc {

// Progress of the subfolder analysis of one subfolder.
struct CachedSubfolderSummary {
    QString path;
    qint64 totalFiles = 0;
    qint64 filesAnalyzed = 0;
    bool isCompleted = false;

    QJsonValue toJson() const;
    static json::Decoded<CachedSubfolderSummary> fromJson(const QJsonValue &value, const QString &path);
};

// The subfolder summaries of one media folder; one value per folder in
// "subfolder_analysis_cache.json" (an object keyed by the folder's upper-case
// UUID text). The registry writes version 1 and skips any other version on
// restore, so another version still reads without error.
struct CachedSubfolderAnalysisData {
    qint64 version = 1;
    QUuid folderId;
    QDateTime cachedAt;
    QList<CachedSubfolderSummary> summaries;

    QJsonValue toJson() const;
    static json::Decoded<CachedSubfolderAnalysisData> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc

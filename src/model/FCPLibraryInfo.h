#pragma once

#include "core/JsonDecoded.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// Byte totals of the generated files of a library or of one event.
struct FCPRenderStats {
    qint64 renderFilesBytes = 0;
    qint64 transcodedMediaBytes = 0;
    qint64 proxyMediaBytes = 0;
    qint64 analysisFilesBytes = 0;

    bool operator==(const FCPRenderStats &) const = default;

    QJsonValue toJson() const;
    static json::Decoded<FCPRenderStats> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FCPRenderStats &out);
};

// Where a library keeps its render cache: inside the bundle, or in an
// external folder named by the bundle's settings.
struct FCPCacheLocation {
    enum class Kind { external, inLibrary };
    Kind kind = Kind::inLibrary;
    QString url; // the external folder's path; empty for inLibrary

    static FCPCacheLocation inLibrary() { return {}; }
    static FCPCacheLocation external(const QString &folder) { return {Kind::external, folder}; }
    bool isExternal() const { return kind == Kind::external; }
    // The external folder; null for a location in the library.
    const QString *externalFolder() const { return isExternal() ? &url : nullptr; }

    bool operator==(const FCPCacheLocation &other) const
    {
        return kind == other.kind && (kind == Kind::inLibrary || url == other.url);
    }

    // {"type":"inLibrary"} or {"type":"external","url":"file:///..."}. An
    // unknown type reads as inLibrary: newer writers may add kinds.
    QJsonValue toJson() const;
    static json::Decoded<FCPCacheLocation> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FCPCacheLocation &out);
};

// Media counts and formats of a library. The format tables are keyed by the
// upper-cased extension ("MOV" for .mov and .MOV alike).
struct FCPMediaInfo {
    qint64 videoCount = 0;
    qint64 audioCount = 0;
    qint64 imageCount = 0;
    QHash<QString, qint64> videoFormats;
    QHash<QString, qint64> audioFormats;
    QHash<QString, qint64> imageFormats;

    QJsonValue toJson() const;
    static json::Decoded<FCPMediaInfo> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FCPMediaInfo &out);
};

// One event of a library. Identified by `id`; no equality of its own.
struct FCPEvent {
    QUuid id;
    QString name;
    QString url; // the event's folder (path; a file URL in JSON)
    qint64 mediaCount = 0;
    qint64 videoCount = 0;
    qint64 audioCount = 0;
    qint64 imageCount = 0;
    QString originalMediaSize;
    FCPRenderStats renderStats;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;

    QJsonValue toJson() const;
    static json::Decoded<FCPEvent> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FCPEvent &out);
};

// One analysed library. Identified by `id`; no equality of its own.
struct FCPLibraryInfo {
    QUuid id;
    QString name; // bundle file name without its extension
    QString url;  // the .fcpbundle folder (path; a file URL in JSON)
    QList<FCPEvent> events;
    QString totalSize;
    qint64 totalSizeBytes = 0;
    QString originalMediaSize;
    FCPRenderStats renderStats;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;
    FCPMediaInfo mediaInfo;
    qint64 projectCount = 0;
    FCPCacheLocation cacheLocation;

    QJsonValue toJson() const;
    static json::Decoded<FCPLibraryInfo> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FCPLibraryInfo &out);
};

// The light summary the library watcher recomputes after changes; never stored
// by the library store, but it has the keyed form like its siblings.
struct FCPBasicInfo {
    qint64 totalSizeBytes = 0;
    qint64 originalMediaSizeBytes = 0;
    qint64 eventCount = 0;
    qint64 projectCount = 0;
    std::optional<QDateTime> modificationDate;

    bool operator==(const FCPBasicInfo &) const = default;

    QJsonValue toJson() const;
    static json::Decoded<FCPBasicInfo> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc

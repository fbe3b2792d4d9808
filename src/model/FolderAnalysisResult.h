#pragma once

#include "core/JsonDecoded.h"
#include "core/JsonEnumTexts.h"
#include "model/MediaKind.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace rc {

// How a library refers to a file of an analysed folder. Written as raw text.
enum class MatchType { original, symlink };

std::optional<MatchType> matchTypeFromRawText(const QString &text);
inline size_t qHash(MatchType type, size_t seed = 0) noexcept { return ::qHash(int(type), seed); }

// One file of the folder that one library uses. Identified by `id`.
struct MatchedFile {
    QUuid id;
    QString filePath;
    QString fileName;
    MatchType matchType = MatchType::original;
    qint64 sizeBytes = 0;
    MediaKind mediaType = MediaKind::video;
    QString size;

    QJsonValue toJson() const;
    static json::Decoded<MatchedFile> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, MatchedFile &out);
};

// One library that uses files of the folder. Identified by `id`.
struct LibraryMatch {
    QUuid id;
    QString libraryPath;
    QString libraryName;
    QList<MatchedFile> matchedFiles;

    QJsonValue toJson() const;
    static json::Decoded<LibraryMatch> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, LibraryMatch &out);
};

// A file elsewhere that duplicates a file of the folder. Identified by `id`.
struct DuplicateFileInfo {
    QUuid id;
    QString url; // the duplicate's path; a file URL in JSON
    QString fileName;
    QString folderPath;
    qint64 sizeBytes = 0;
    MediaKind mediaType = MediaKind::video;
    QString size;

    QJsonValue toJson() const;
    static json::Decoded<DuplicateFileInfo> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, DuplicateFileInfo &out);
};

// The outcome of analysing one folder (or one selected file) against the
// libraries. The counts are set by the producer and the edits below; they
// are not forced to agree with the lists.
struct FolderAnalysisResult {
    qint64 totalFiles = 0;
    qint64 usedFiles = 0;
    qint64 reusableFiles = 0;
    QStringList reusableFilePaths;
    QList<LibraryMatch> libraryMatches;
    std::optional<QList<DuplicateFileInfo>> duplicateFiles;

    // Without the given paths (files deleted or no longer used). Every path
    // counts against totalFiles, whether or not it was part of the result.
    FolderAnalysisResult removingPaths(const QSet<QString> &paths) const;
    // With more reusable paths (new ones appended once) and totalFiles + delta.
    FolderAnalysisResult addingReusablePaths(qint64 delta, const QStringList &paths) const;

    QJsonValue toJson() const;
    static json::Decoded<FolderAnalysisResult> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FolderAnalysisResult &out);
};

// Every matched file path of the matches (a set: duplicates collapse).
QSet<QString> allMatchedFilePaths(const QList<LibraryMatch> &matches);
// Whether allMatchedFilePaths would name any file, without building the set
// (a folder's root result names every file its libraries use).
bool hasMatchedFiles(const QList<LibraryMatch> &matches);

// The result of the one file at `path`: the libraries that use it, each
// under a new id and holding only that file.
FolderAnalysisResult filterLibraryMatches(const QString &path, const QList<LibraryMatch> &matches);

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::MatchType> {
    static constexpr std::array<std::pair<rc::MatchType, const char *>, 2> values{
        {{rc::MatchType::original, "original"}, {rc::MatchType::symlink, "symlink"}}};
};

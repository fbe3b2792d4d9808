#pragma once

#include "model/FolderAnalysisResult.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

namespace rc {

// One library's use of one folder file.
struct PerLibMatchEntry {
    QString libraryPath;
    QString libraryName;
    MatchedFile matchedFile;
};

// Such uses by folder file path; a file no library uses has no key.
struct PerLibMatchResult {
    QHash<QString, QList<PerLibMatchEntry>> matches;
    // The reuse keys of this library's files that folder files share.
    QSet<QString> sharedReuseKeys;
};

// The match summary of one subfolder and its batch descendants.
struct SubfolderMatchSummary {
    qint64 totalFiles = 0;
    qint64 usedFileCount = 0;
    qint64 reusableFileCount = 0;
    QStringList reusableFilePaths;
    QStringList libraryOrder; // library paths in the order first seen
    QHash<QString, QPair<QString, QList<MatchedFile>>> libraryMatchDict;

    void addLibraryFiles(const QString &libraryPath, const QString &name, const QList<MatchedFile> &files);
    void addLibraryFile(const QString &libraryPath, const QString &name, const MatchedFile &file);
    void add(const SubfolderMatchSummary &child);
};

} // namespace rc

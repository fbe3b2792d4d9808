#include "model/FolderAnalysisResult.h"

#include "core/UnicodeText.h"
#include "model/FileSizeFormat.h"

namespace rc {

using json::FileURL;
using json::ObjectReader;
using json::ObjectWriter;

namespace {

// Paths compare as Unicode texts: membership goes by the NFC form, so a
// path from a Mac volume (NFD) matches the same path typed here.
QSet<QString> canonicalSet(const QSet<QString> &paths)
{
    QSet<QString> out;
    out.reserve(paths.size());
    for (const QString &p : paths)
        out.insert(canonicalText(p));
    return out;
}

} // namespace

std::optional<MatchType> matchTypeFromRawText(const QString &text)
{
    return json::enumFromText<MatchType>(text);
}

QString matchTypeRawText(MatchType type)
{
    return json::enumText(type);
}

QString analysisSizeText(qint64 bytes)
{
    return bytes < 1 ? QString() : formatFileSize(bytes);
}

// ---- records -------------------------------------------------------------------

QJsonValue MatchedFile::toJson() const
{
    return ObjectWriter()
        .put("id", id)
        .put("filePath", filePath)
        .put("fileName", fileName)
        .put("matchType", matchType)
        .put("sizeBytes", sizeBytes)
        .put("mediaType", mediaType)
        .put("size", size);
}

json::Decoded<MatchedFile> MatchedFile::fromJson(const QJsonValue &value, const QString &path)
{
    ObjectReader r(value, path);
    MatchedFile f;
    f.id = r.required<QUuid>("id");
    f.filePath = r.required<QString>("filePath");
    f.fileName = r.required<QString>("fileName");
    f.matchType = r.required<MatchType>("matchType");
    f.sizeBytes = r.required<qint64>("sizeBytes");
    f.mediaType = r.required<MediaKind>("mediaType");
    const std::optional<QString> size = r.optional<QString>("size");
    f.size = size ? *size : analysisSizeText(f.sizeBytes);
    return r.finish(std::move(f));
}

QJsonValue LibraryMatch::toJson() const
{
    return ObjectWriter()
        .put("id", id)
        .put("libraryPath", libraryPath)
        .put("libraryName", libraryName)
        .put("matchedFiles", matchedFiles);
}

json::Decoded<LibraryMatch> LibraryMatch::fromJson(const QJsonValue &value, const QString &path)
{
    ObjectReader r(value, path);
    LibraryMatch m;
    m.id = r.required<QUuid>("id");
    m.libraryPath = r.required<QString>("libraryPath");
    m.libraryName = r.required<QString>("libraryName");
    m.matchedFiles = r.required<QList<MatchedFile>>("matchedFiles");
    return r.finish(std::move(m));
}

QJsonValue DuplicateFileInfo::toJson() const
{
    return ObjectWriter()
        .put("id", id)
        .put("url", FileURL{url})
        .put("fileName", fileName)
        .put("folderPath", folderPath)
        .put("sizeBytes", sizeBytes)
        .put("mediaType", mediaType)
        .put("size", size);
}

json::Decoded<DuplicateFileInfo> DuplicateFileInfo::fromJson(const QJsonValue &value, const QString &path)
{
    ObjectReader r(value, path);
    DuplicateFileInfo d;
    d.id = r.required<QUuid>("id");
    d.url = r.required<FileURL>("url").path;
    d.fileName = r.required<QString>("fileName");
    d.folderPath = r.required<QString>("folderPath");
    d.sizeBytes = r.required<qint64>("sizeBytes");
    d.mediaType = r.required<MediaKind>("mediaType");
    const std::optional<QString> size = r.optional<QString>("size");
    d.size = size ? *size : analysisSizeText(d.sizeBytes);
    return r.finish(std::move(d));
}

QJsonValue FolderAnalysisResult::toJson() const
{
    return ObjectWriter()
        .put("totalFiles", totalFiles)
        .put("usedFiles", usedFiles)
        .put("reusableFiles", reusableFiles)
        .put("reusableFilePaths", reusableFilePaths)
        .put("libraryMatches", libraryMatches)
        .put("duplicateFiles", duplicateFiles);
}

json::Decoded<FolderAnalysisResult> FolderAnalysisResult::fromJson(const QJsonValue &value, const QString &path)
{
    ObjectReader r(value, path);
    FolderAnalysisResult res;
    res.totalFiles = r.required<qint64>("totalFiles");
    res.usedFiles = r.required<qint64>("usedFiles");
    res.reusableFiles = r.withDefault<qint64>("reusableFiles", 0);
    res.reusableFilePaths = r.withDefault<QList<QString>>("reusableFilePaths", {});
    res.libraryMatches = r.required<QList<LibraryMatch>>("libraryMatches");
    res.duplicateFiles = r.optional<QList<DuplicateFileInfo>>("duplicateFiles");
    return r.finish(std::move(res));
}

// ---- edits ---------------------------------------------------------------------

const FolderAnalysisResult &FolderAnalysisResult::empty()
{
    static const FolderAnalysisResult value;
    return value;
}

FolderAnalysisResult FolderAnalysisResult::removingPaths(const QSet<QString> &paths) const
{
    if (paths.isEmpty())
        return *this;
    const QSet<QString> removed = canonicalSet(paths);
    auto isRemoved = [&](const QString &p) { return removed.contains(canonicalText(p)); };

    FolderAnalysisResult out;
    QSet<QString> used;
    for (const LibraryMatch &match : libraryMatches) {
        LibraryMatch kept{match.id, match.libraryPath, match.libraryName, {}};
        for (const MatchedFile &file : match.matchedFiles) {
            if (isRemoved(file.filePath))
                continue;
            kept.matchedFiles.append(file);
            used.insert(canonicalText(file.filePath));
        }
        if (!kept.matchedFiles.isEmpty())
            out.libraryMatches.append(std::move(kept));
    }
    for (const QString &p : reusableFilePaths)
        if (!isRemoved(p))
            out.reusableFilePaths.append(p);
    if (duplicateFiles) {
        QList<DuplicateFileInfo> keptDuplicates;
        for (const DuplicateFileInfo &d : *duplicateFiles)
            if (!isRemoved(d.url))
                keptDuplicates.append(d);
        out.duplicateFiles = std::move(keptDuplicates);
    }
    out.usedFiles = used.size();
    out.totalFiles = std::max<qint64>(0, totalFiles - qint64(paths.size()));
    out.reusableFiles = out.reusableFilePaths.size();
    return out;
}

FolderAnalysisResult FolderAnalysisResult::addingReusablePaths(qint64 delta, const QStringList &paths) const
{
    if (delta <= 0 && paths.isEmpty())
        return *this;
    FolderAnalysisResult out = *this;
    // Against the list as it stood: a path given twice in `paths` is appended
    // twice, as the stored results have always had it.
    QSet<QString> existing;
    existing.reserve(reusableFilePaths.size());
    for (const QString &p : reusableFilePaths)
        existing.insert(canonicalText(p));
    for (const QString &p : paths)
        if (!existing.contains(canonicalText(p)))
            out.reusableFilePaths.append(p);
    out.totalFiles = totalFiles + delta;
    out.reusableFiles = out.reusableFilePaths.size();
    return out;
}

QSet<QString> allMatchedFilePaths(const QList<LibraryMatch> &matches)
{
    QSet<QString> paths;
    for (const LibraryMatch &match : matches)
        for (const MatchedFile &file : match.matchedFiles)
            paths.insert(file.filePath);
    return paths;
}

FolderAnalysisResult filterLibraryMatches(const QString &path, const QList<LibraryMatch> &matches)
{
    const QString wanted = canonicalText(path);
    FolderAnalysisResult out;
    for (const LibraryMatch &match : matches) {
        LibraryMatch kept{QUuid::createUuid(), match.libraryPath, match.libraryName, {}};
        for (const MatchedFile &file : match.matchedFiles)
            if (canonicalText(file.filePath) == wanted)
                kept.matchedFiles.append(file);
        if (!kept.matchedFiles.isEmpty())
            out.libraryMatches.append(std::move(kept));
    }
    out.totalFiles = 1;
    out.usedFiles = out.libraryMatches.isEmpty() ? 0 : 1;
    return out;
}

} // namespace rc

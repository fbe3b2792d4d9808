#include "model/FolderAnalysisResult.h"

#include "core/JsonMembers.h"
#include "core/UnicodeText.h"
#include "model/FileSizeFormat.h"

#include <algorithm>

namespace rc {
namespace {

// A record without its size text (older ones) shows the text of its byte
// count.
using Matched = MatchedFile;
constexpr auto kMatchedFileMembers =
    json::members<Matched>(json::required("id", &Matched::id),
                           json::required("filePath", &Matched::filePath),
                           json::required("fileName", &Matched::fileName),
                           json::required("matchType", &Matched::matchType),
                           json::required("sizeBytes", &Matched::sizeBytes),
                           json::required("mediaType", &Matched::mediaType),
                           json::withDefaultFrom("size", &Matched::size, [](const Matched &file) {
                               return formatFileSize(file.sizeBytes, NoSizeText::emptyBelowOne);
                           }));

using Match = LibraryMatch;
constexpr auto kLibraryMatchMembers = json::members<Match>(json::required("id", &Match::id),
                                                           json::required("libraryPath", &Match::libraryPath),
                                                           json::required("libraryName", &Match::libraryName),
                                                           json::required("matchedFiles", &Match::matchedFiles));

using Duplicate = DuplicateFileInfo;
constexpr auto kDuplicateMembers =
    json::members<Duplicate>(json::required("id", &Duplicate::id),
                             json::required("url", &Duplicate::url, json::asFileURL),
                             json::required("fileName", &Duplicate::fileName),
                             json::required("folderPath", &Duplicate::folderPath),
                             json::required("sizeBytes", &Duplicate::sizeBytes),
                             json::required("mediaType", &Duplicate::mediaType),
                             json::withDefaultFrom("size", &Duplicate::size, [](const Duplicate &file) {
                                 return formatFileSize(file.sizeBytes, NoSizeText::emptyBelowOne);
                             }));

using Result = FolderAnalysisResult;
constexpr auto kResultMembers =
    json::members<Result>(json::required("totalFiles", &Result::totalFiles),
                          json::required("usedFiles", &Result::usedFiles),
                          json::withDefault("reusableFiles", &Result::reusableFiles, 0),
                          json::withDefault("reusableFilePaths", &Result::reusableFilePaths),
                          json::required("libraryMatches", &Result::libraryMatches),
                          json::optional("duplicateFiles", &Result::duplicateFiles));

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

// ---- records -------------------------------------------------------------------

QJsonValue MatchedFile::toJson() const
{
    return json::toJson<kMatchedFileMembers>(*this);
}

json::Decoded<MatchedFile> MatchedFile::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMatchedFileMembers>(value, path);
}

void MatchedFile::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMatchedFileMembers>(out, *this);
}

bool MatchedFile::readJson(json::PullReader &in, MatchedFile &out)
{
    return json::readJson<kMatchedFileMembers>(in, out);
}

QJsonValue LibraryMatch::toJson() const
{
    return json::toJson<kLibraryMatchMembers>(*this);
}

json::Decoded<LibraryMatch> LibraryMatch::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kLibraryMatchMembers>(value, path);
}

void LibraryMatch::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kLibraryMatchMembers>(out, *this);
}

bool LibraryMatch::readJson(json::PullReader &in, LibraryMatch &out)
{
    return json::readJson<kLibraryMatchMembers>(in, out);
}

QJsonValue DuplicateFileInfo::toJson() const
{
    return json::toJson<kDuplicateMembers>(*this);
}

json::Decoded<DuplicateFileInfo> DuplicateFileInfo::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kDuplicateMembers>(value, path);
}

void DuplicateFileInfo::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kDuplicateMembers>(out, *this);
}

bool DuplicateFileInfo::readJson(json::PullReader &in, DuplicateFileInfo &out)
{
    return json::readJson<kDuplicateMembers>(in, out);
}

QJsonValue FolderAnalysisResult::toJson() const
{
    return json::toJson<kResultMembers>(*this);
}

json::Decoded<FolderAnalysisResult> FolderAnalysisResult::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kResultMembers>(value, path);
}

void FolderAnalysisResult::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kResultMembers>(out, *this);
}

bool FolderAnalysisResult::readJson(json::PullReader &in, FolderAnalysisResult &out)
{
    return json::readJson<kResultMembers>(in, out);
}

// ---- edits ---------------------------------------------------------------------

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

bool hasMatchedFiles(const QList<LibraryMatch> &matches)
{
    return std::any_of(matches.cbegin(), matches.cend(),
                       [](const LibraryMatch &match) { return !match.matchedFiles.isEmpty(); });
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

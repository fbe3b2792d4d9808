#include "model/FolderAnalysisResult.h"

#include "core/JsonStreamCodec.h"

namespace rc {
namespace {

// Keys in the order QJsonObject sorts them (the order of the file).
namespace matched {
enum : int { fileName, filePath, id, matchType, mediaType, size, sizeBytes };
constexpr std::array<std::string_view, 7> names{"fileName",  "filePath", "id",       "matchType",
                                                "mediaType", "size",     "sizeBytes"};
} // namespace matched

namespace match {
enum : int { id, libraryName, libraryPath, matchedFiles };
constexpr std::array<std::string_view, 4> names{"id", "libraryName", "libraryPath", "matchedFiles"};
} // namespace match

namespace duplicate {
enum : int { fileName, folderPath, id, mediaType, size, sizeBytes, url };
constexpr std::array<std::string_view, 7> names{"fileName", "folderPath", "id", "mediaType",
                                                "size",     "sizeBytes",  "url"};
} // namespace duplicate

namespace result {
enum : int { duplicateFiles, libraryMatches, reusableFilePaths, reusableFiles, totalFiles, usedFiles };
constexpr std::array<std::string_view, 6> names{"duplicateFiles", "libraryMatches", "reusableFilePaths",
                                                "reusableFiles",  "totalFiles",     "usedFiles"};
} // namespace result

} // namespace

void MatchedFile::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("fileName", fileName)
        .put("filePath", filePath)
        .put("id", id)
        .put("matchType", matchType)
        .put("mediaType", mediaType)
        .put("size", size)
        .put("sizeBytes", sizeBytes)
        .end();
}

bool MatchedFile::readJson(json::PullReader &in, MatchedFile &file)
{
    json::MemberReader r(in, matched::names);
    std::optional<QString> size;
    while (r.next()) {
        switch (r.index()) {
        case matched::fileName: r.required(file.fileName); break;
        case matched::filePath: r.required(file.filePath); break;
        case matched::id: r.required(file.id); break;
        case matched::matchType: r.required(file.matchType); break;
        case matched::mediaType: r.required(file.mediaType); break;
        case matched::size: r.optional(size); break;
        case matched::sizeBytes: r.required(file.sizeBytes); break;
        }
    }
    if (!r.finish(json::MemberReader::mask(matched::fileName, matched::filePath, matched::id, matched::matchType,
                                           matched::mediaType, matched::sizeBytes)))
        return false;
    file.size = size ? *size : analysisSizeText(file.sizeBytes);
    return true;
}

void LibraryMatch::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("id", id)
        .put("libraryName", libraryName)
        .put("libraryPath", libraryPath)
        .put("matchedFiles", matchedFiles)
        .end();
}

bool LibraryMatch::readJson(json::PullReader &in, LibraryMatch &libraryMatch)
{
    json::MemberReader r(in, match::names);
    while (r.next()) {
        switch (r.index()) {
        case match::id: r.required(libraryMatch.id); break;
        case match::libraryName: r.required(libraryMatch.libraryName); break;
        case match::libraryPath: r.required(libraryMatch.libraryPath); break;
        case match::matchedFiles: r.required(libraryMatch.matchedFiles); break;
        }
    }
    return r.finish(json::MemberReader::mask(match::id, match::libraryName, match::libraryPath, match::matchedFiles));
}

void DuplicateFileInfo::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("fileName", fileName)
        .put("folderPath", folderPath)
        .put("id", id)
        .put("mediaType", mediaType)
        .put("size", size)
        .put("sizeBytes", sizeBytes)
        .put("url", json::FileURL{url})
        .end();
}

bool DuplicateFileInfo::readJson(json::PullReader &in, DuplicateFileInfo &info)
{
    json::MemberReader r(in, duplicate::names);
    std::optional<QString> size;
    json::FileURL url;
    while (r.next()) {
        switch (r.index()) {
        case duplicate::fileName: r.required(info.fileName); break;
        case duplicate::folderPath: r.required(info.folderPath); break;
        case duplicate::id: r.required(info.id); break;
        case duplicate::mediaType: r.required(info.mediaType); break;
        case duplicate::size: r.optional(size); break;
        case duplicate::sizeBytes: r.required(info.sizeBytes); break;
        case duplicate::url: r.required(url); break;
        }
    }
    if (!r.finish(json::MemberReader::mask(duplicate::fileName, duplicate::folderPath, duplicate::id,
                                           duplicate::mediaType, duplicate::sizeBytes, duplicate::url)))
        return false;
    info.url = url.path;
    info.size = size ? *size : analysisSizeText(info.sizeBytes);
    return true;
}

void FolderAnalysisResult::writeJson(json::StreamWriter &out) const
{
    json::StreamObject(out)
        .put("duplicateFiles", duplicateFiles)
        .put("libraryMatches", libraryMatches)
        .put("reusableFilePaths", reusableFilePaths)
        .put("reusableFiles", reusableFiles)
        .put("totalFiles", totalFiles)
        .put("usedFiles", usedFiles)
        .end();
}

bool FolderAnalysisResult::readJson(json::PullReader &in, FolderAnalysisResult &analysis)
{
    json::MemberReader r(in, result::names);
    while (r.next()) {
        switch (r.index()) {
        case result::duplicateFiles: r.optional(analysis.duplicateFiles); break;
        case result::libraryMatches: r.required(analysis.libraryMatches); break;
        case result::reusableFilePaths: r.withDefault(analysis.reusableFilePaths, QStringList()); break;
        case result::reusableFiles: r.withDefault<qint64>(analysis.reusableFiles, 0); break;
        case result::totalFiles: r.required(analysis.totalFiles); break;
        case result::usedFiles: r.required(analysis.usedFiles); break;
        }
    }
    return r.finish(json::MemberReader::mask(result::libraryMatches, result::totalFiles, result::usedFiles));
}

} // namespace rc

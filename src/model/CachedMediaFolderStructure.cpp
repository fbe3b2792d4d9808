#include "model/CachedMediaFolderStructure.h"

#include "core/FastThreadLocal.h"
#include "core/JsonMembers.h"
#include "core/JsonStreamWriter.h"
#include "platform/SharedText.h"
#include "model/FileSizeFormat.h"
#include "model/SharedSizeText.h"

namespace rc {
namespace {

using F = CachedMediaFile;
constexpr auto kFileMembers = json::members<F>(json::required("name", &F::name),
                                               json::required("filePath", &F::filePath),
                                               json::required("relativePath", &F::relativePath),
                                               json::required("sizeBytes", &F::sizeBytes),
                                               json::optional("sizeDisplay", &F::sizeDisplay),
                                               json::required("mediaType", &F::mediaType),
                                               json::withDefault("isUsed", &F::isUsed, false),
                                               json::optional("creationDate", &F::creationDate),
                                               json::optional("modificationDate", &F::modificationDate));

// The folder the file records on this thread are below (FileRecordsBelow).
thread_local const QString *t_recordsRoot RC_FAST_THREAD_LOCAL = nullptr;

// The name as the path's last part.
QString nameOfPath(const F &file)
{
    const qsizetype at = file.filePath.lastIndexOf(u'/');
    return at < 0 ? QString() : sharedTail(file.filePath, at + 1);
}

// The path below the root in force, with its "/" (as a scan makes it);
// nothing without a root or for a path not below it.
QString pathBelowRecordsRoot(const F &file)
{
    const QString *root = t_recordsRoot;
    if (!root || root->isEmpty() || file.filePath.size() <= root->size() + 1
        || file.filePath.at(root->size()) != u'/' || !file.filePath.startsWith(*root))
        return QString();
    return sharedTail(file.filePath, root->size());
}

// The same members where a root is in force: those the path gives are left
// out where they are what it gives.
constexpr auto kFileMembersBelowRoot =
    json::members<F>(json::derivable("name", &F::name, nameOfPath),
                     json::required("filePath", &F::filePath),
                     json::derivable("relativePath", &F::relativePath, pathBelowRecordsRoot),
                     json::required("sizeBytes", &F::sizeBytes),
                     json::optional("sizeDisplay", &F::sizeDisplay),
                     json::required("mediaType", &F::mediaType),
                     json::derivable("isUsed", &F::isUsed, [](const F &) { return false; }),
                     json::optional("creationDate", &F::creationDate),
                     json::optional("modificationDate", &F::modificationDate));

using Sub = CachedMediaSubfolder;
constexpr auto kSubfolderMembers = json::members<Sub>(json::required("name", &Sub::name),
                                                      json::required("folderPath", &Sub::folderPath),
                                                      json::writtenOnly("isExpanded", &Sub::isExpanded),
                                                      json::required("subfolders", &Sub::subfolders),
                                                      json::required("files", &Sub::files),
                                                      json::optional("modificationDate", &Sub::modificationDate),
                                                      json::optional("creationDate", &Sub::creationDate),
                                                      json::optional("storedIn", &Sub::storedIn));

using S = CachedMediaFolderStructure;
constexpr auto kMembers = json::members<S>(json::required("version", &S::version),
                                           json::required("folderId", &S::folderId),
                                           json::optional("volumeName", &S::volumeName),
                                           json::optional("relativePath", &S::relativePath),
                                           json::required("folderPath", &S::folderPath),
                                           json::required("lastScanDate", &S::lastScanDate),
                                           json::required("subfolders", &S::subfolders),
                                           json::required("files", &S::files),
                                           json::optional("rootItemCount", &S::rootItemCount),
                                           json::optional("volumeIdentity", &S::volumeIdentity));

} // namespace

bool operator==(const CachedMediaFile &a, const CachedMediaFile &b)
{
    return json::equalMembers<kFileMembers>(a, b);
}

bool operator==(const CachedMediaSubfolder &a, const CachedMediaSubfolder &b)
{
    return json::equalMembers<kSubfolderMembers>(a, b);
}

QString CachedMediaFile::sizeText() const
{
    if (sizeDisplay)
        return *sizeDisplay;
    if (sizeBytes < 1)
        return QStringLiteral("-");
    return formatFileSize(sizeBytes);
}

QJsonValue CachedMediaFile::toJson() const
{
    return json::toJson<kFileMembers>(*this);
}

void CachedMediaFile::writeJson(json::StreamWriter &out) const
{
    if (t_recordsRoot)
        json::writeJson<kFileMembersBelowRoot>(out, *this);
    else
        json::writeJson<kFileMembers>(out, *this);
}

FileRecordsBelow::FileRecordsBelow(const QString &root) : m_outer(t_recordsRoot)
{
    t_recordsRoot = &root;
}

FileRecordsBelow::~FileRecordsBelow()
{
    t_recordsRoot = m_outer;
}

bool CachedMediaFile::readJson(json::PullReader &in, CachedMediaFile &out)
{
    // Read into buffers the thread keeps from record to record; the record
    // takes its path packed with its neighbours', its name and path below
    // the folder as ends of that path (a restored tree of half a million
    // files: its texts were three allocations and two frees each, on the
    // threads reading the folders side by side).
    thread_local CachedMediaFile scratch RC_FAST_THREAD_LOCAL;
    // Ends of the path shared its buffer: they let go of it (kept only where
    // held alone), so that the path's buffer is the thread's alone again.
    clearKeepingTextBuffers(scratch, &CachedMediaFile::name, &CachedMediaFile::relativePath,
                            &CachedMediaFile::filePath);
    if (!(t_recordsRoot ? json::readJson<kFileMembersBelowRoot>(in, scratch)
                        : json::readJson<kFileMembers>(in, scratch)))
        return false;
    out.filePath = packedText(scratch.filePath);
    out.name = endOfPathOrPacked(out.filePath, scratch.name, true);
    out.relativePath = endOfPathOrPacked(out.filePath, scratch.relativePath, false);
    out.sizeBytes = scratch.sizeBytes;
    if (scratch.sizeDisplay)
        out.sizeDisplay = sharedSizeText(*scratch.sizeDisplay);
    out.mediaType = scratch.mediaType;
    out.isUsed = scratch.isUsed;
    out.creationDate = scratch.creationDate;
    out.modificationDate = scratch.modificationDate;
    return true;
}

json::Decoded<CachedMediaFile> CachedMediaFile::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kFileMembers>(value, path);
}

QJsonValue CachedMediaSubfolder::toJson() const
{
    return json::toJson<kSubfolderMembers>(*this);
}

void CachedMediaSubfolder::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kSubfolderMembers>(out, *this);
}

bool CachedMediaSubfolder::readJson(json::PullReader &in, CachedMediaSubfolder &out)
{
    return json::readJson<kSubfolderMembers>(in, out);
}

json::Decoded<CachedMediaSubfolder> CachedMediaSubfolder::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kSubfolderMembers>(value, path);
}

QJsonValue CachedMediaFolderStructure::toJson() const
{
    return json::toJson<kMembers>(*this);
}

void CachedMediaFolderStructure::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool CachedMediaFolderStructure::readJson(json::PullReader &in, CachedMediaFolderStructure &out)
{
    return json::readJson<kMembers>(in, out);
}

json::Decoded<CachedMediaFolderStructure> CachedMediaFolderStructure::fromJson(const QJsonValue &value,
                                                                               const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

} // namespace rc

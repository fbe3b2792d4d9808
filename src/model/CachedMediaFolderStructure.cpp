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

namespace {

// Whether `tail` is the end of `text` from `from` on.
bool endsAt(const QString &text, qsizetype from, const QString &tail)
{
    return from >= 0 && QStringView(text).sliced(from) == tail;
}

// A read record's name and path below the folder are, as a scan made them,
// ends of its path: they keep the path's buffer and not copies of their own
// (a restored tree of half a million files).
void shareEndsOfPath(CachedMediaFile &file)
{
    const qsizetype nameAt = file.filePath.size() - file.name.size();
    if (nameAt > 0 && file.filePath.at(nameAt - 1) == u'/' && endsAt(file.filePath, nameAt, file.name))
        file.name = sharedTail(file.filePath, nameAt);
    const qsizetype belowAt = file.filePath.size() - file.relativePath.size();
    if (!file.relativePath.isEmpty() && endsAt(file.filePath, belowAt, file.relativePath))
        file.relativePath = sharedTail(file.filePath, belowAt);
}

} // namespace

bool CachedMediaFile::readJson(json::PullReader &in, CachedMediaFile &out)
{
    if (!(t_recordsRoot ? json::readJson<kFileMembersBelowRoot>(in, out) : json::readJson<kFileMembers>(in, out)))
        return false;
    shareEndsOfPath(out);
    if (out.sizeDisplay)
        out.sizeDisplay = sharedSizeText(*out.sizeDisplay);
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

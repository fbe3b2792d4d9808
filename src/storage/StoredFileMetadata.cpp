#include "storage/StoredFileMetadata.h"

#include "core/JsonMembers.h"
#include <cstdlib>

namespace rc {
namespace {

using M = StoredFileMetadata;
constexpr auto kMembers = json::members<M>(json::required("version", &M::version),
                                           json::required("filePath", &M::filePath),
                                           json::required("sizeBytes", &M::sizeBytes),
                                           json::required(M::kModificationDateKey, &M::modificationDate),
                                           json::optional("metadata", &M::metadata),
                                           json::required("storedAt", &M::storedAt),
                                           json::required("lastAccessedAt", &M::lastAccessedAt));

} // namespace

QJsonValue StoredFileMetadata::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<StoredFileMetadata> StoredFileMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void StoredFileMetadata::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool StoredFileMetadata::readJson(json::PullReader &in, StoredFileMetadata &out)
{
    return json::readJson<kMembers>(in, out);
}

bool StoredFileMetadata::matchesFile(qint64 fileSizeBytes, const QDateTime &fileModificationDate) const
{
    if (fileSizeBytes != sizeBytes || !fileModificationDate.isValid() || !modificationDate.isValid())
        return false;
    return std::abs(modificationDate.msecsTo(fileModificationDate)) < 1000;
}

} // namespace rc

#include "storage/StoredDuplicateFileInfo.h"

namespace rc {

QJsonValue StoredDuplicateFileInfo::toJson() const
{
    json::ObjectWriter writer;
    writeFileFields(writer);
    return writer.put("duplicates", duplicates);
}

json::Decoded<StoredDuplicateFileInfo> StoredDuplicateFileInfo::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    StoredDuplicateFileInfo record;
    record.readFileFields(r);
    record.duplicates = r.required<QList<DuplicateFileInfo>>("duplicates");
    return r.finish(std::move(record));
}

} // namespace rc

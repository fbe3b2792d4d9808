#include "storage/StoredDuplicateFileInfo.h"

#include "core/JsonStreamCodec.h"

namespace rc {

void StoredDuplicateFileInfo::writeJson(json::StreamWriter &out) const
{
    json::StreamObject object(out);
    object.put("duplicates", duplicates);
    writeFileFields(object);
    object.end();
}

bool StoredDuplicateFileInfo::readJson(json::PullReader &in, StoredDuplicateFileInfo &record)
{
    return record.readFileRecord(in, "duplicates", [&record](json::MemberReader &r) { r.required(record.duplicates); });
}

} // namespace rc

#include "storage/StoredFileAnalysis.h"

#include "core/JsonStreamCodec.h"

namespace rc {

void StoredFileAnalysis::writeJson(json::StreamWriter &out) const
{
    json::StreamObject object(out);
    object.put("analysisResult", analysisResult);
    writeFileFields(object);
    object.end();
}

bool StoredFileAnalysis::readJson(json::PullReader &in, StoredFileAnalysis &record)
{
    return record.readFileRecord(in, "analysisResult",
                                 [&record](json::MemberReader &r) { r.required(record.analysisResult); });
}

} // namespace rc

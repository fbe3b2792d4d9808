#include "storage/StoredFileAnalysis.h"

namespace rc {

QJsonValue StoredFileAnalysis::toJson() const
{
    json::ObjectWriter writer;
    writeFileFields(writer);
    return writer.put("analysisResult", analysisResult);
}

json::Decoded<StoredFileAnalysis> StoredFileAnalysis::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    StoredFileAnalysis record;
    record.readFileFields(r);
    record.analysisResult = r.required<FolderAnalysisResult>("analysisResult");
    return r.finish(std::move(record));
}

} // namespace rc

#include "fileops/FileJobResult.h"

#include "core/Localizable.h"

#include <algorithm>

namespace rc {

FileJobError FileJobError::keyed(FileJobErrorCode code, const QString &textKey)
{
    return {code, textKey, localized(textKey)};
}

bool isFailure(FileJobOutcome outcome)
{
    return outcome == FileJobOutcome::failed || outcome == FileJobOutcome::rolledBack ||
           outcome == FileJobOutcome::changedDuringTransfer;
}

FileJobOutcome FileJobResult::outcomeOf(const QUuid &id) const
{
    const FileJobItem *found = item(id);
    return found ? found->outcome : FileJobOutcome::undone;
}

const FileJobItem *FileJobResult::item(const QUuid &id) const
{
    const auto found = std::find_if(items.cbegin(), items.cend(), [&](const FileJobItem &i) { return i.id == id; });
    return found == items.cend() ? nullptr : &*found;
}

const FileJobItem *FileJobResult::itemAt(const QString &path) const
{
    const auto found = std::find_if(items.cbegin(), items.cend(), [&](const FileJobItem &i) { return i.path == path; });
    return found == items.cend() ? nullptr : &*found;
}

qsizetype FileJobResult::count(FileJobOutcome outcome) const
{
    return std::count_if(items.cbegin(), items.cend(), [&](const FileJobItem &i) { return i.outcome == outcome; });
}

bool FileJobResult::hasFailures() const
{
    return std::any_of(items.cbegin(), items.cend(), [](const FileJobItem &i) { return isFailure(i.outcome); });
}

void FileJobResult::add(QUuid id, QString path, FileJobOutcome outcome, std::optional<FileJobError> error)
{
    items.append({std::move(id), std::move(path), outcome, std::move(error)});
}

} // namespace rc

#include "storage/FileExistenceState.h"

namespace rc {

QString fileExistenceStateText(FileExistenceState state)
{
    return json::enumText(state);
}

std::optional<FileExistenceState> fileExistenceStateFromText(const QString &text)
{
    return json::enumFromText<FileExistenceState>(text);
}

} // namespace rc

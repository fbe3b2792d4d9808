#include "model/UsageGap.h"

#include "model/UiText.h"

#include <QFileInfo>

namespace rc {

QString UsageGap::text() const
{
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    switch (kind) {
    case Kind::folderUnread:
        return reason.isEmpty() ? UiText::format(QStringLiteral("usage_gap_folder_unread %@"), {name})
                                : UiText::format(QStringLiteral("usage_gap_folder_unread_because %@ %@"), {name, reason});
    case Kind::folderBeingRead:
        return UiText::format(QStringLiteral("usage_gap_folder_being_read %@"), {name});
    case Kind::libraryNotAnalysed:
        return UiText::format(QStringLiteral("usage_gap_library_not_analysed %@"),
                              {QFileInfo(path).completeBaseName()});
    case Kind::libraryRecordsUnread:
        return UiText::format(QStringLiteral("usage_gap_library_records_unread"), {});
    }
    return {};
}

} // namespace rc

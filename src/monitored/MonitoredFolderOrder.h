#pragma once

#include "library/FCPLibraryFacts.h"
#include "model/LibrarySortOrder.h"
#include "model/MonitoredFolder.h"
#include "storage/StoredLibraryData.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>

namespace rc {

// The order in which the monitored folders are listed. A folder stands in it
// for the first library of its list (the one with the smallest path), or for
// itself when it lists none. Ties are broken by sort name ascending and then
// by id ascending, whatever the direction, so any two folders have one order.
// Missing dates count as the distant past.
//
// Built on copies of the manager's state for one sort; pure.
class MonitoredFolderOrder
{
public:
    using Dates = FCPLibraryAnalyzer::FileDates;

    MonitoredFolderOrder(QHash<QUuid, QStringList> folderLibraries, QHash<QString, StoredLibraryData> storedRecords,
                         QHash<QString, Dates> supplementalDates);

    // The first library's name without its extension; else the resolved
    // folder's name without its extension; else the display name as it is.
    QString sortName(const MonitoredFolder &folder) const;
    // The first library's path; else the display path. Dates are looked up
    // under it.
    QString sortPath(const MonitoredFolder &folder) const;

    // A folder's keys as the name order compares them. Whoever sorts often
    // keeps them between sorts: they are made again only when the text the
    // folder's name comes from changes (a drive search adds hundreds of
    // folders one by one, and the list is sorted after each).
    struct NameKeys {
        int sourceKind = 0;
        QString source;
        QCollatorSortKey key;
        QString normalizedName;
        QString idText;
    };
    using NameKeyMemo = QHash<QUuid, NameKeys>;

    QList<MonitoredFolder> sorted(QList<MonitoredFolder> folders, LibrarySortField field,
                                  LibrarySortDirection direction, NameKeyMemo *memo = nullptr) const;

private:
    // Where sortName reads the name: the first library, the resolved
    // folder, or the display name (kinds 1, 2, 3), and the text it reads.
    std::pair<int, QString> nameSource(const MonitoredFolder &folder) const;
    static QString nameFrom(int kind, const QString &source);
    std::optional<QDateTime> dateOf(const MonitoredFolder &folder, bool useModificationDate) const;
    const QStringList *libraryList(const MonitoredFolder &folder) const;

    QHash<QUuid, QStringList> m_folderLibraries;
    QHash<QString, StoredLibraryData> m_storedRecords;
    QHash<QString, Dates> m_supplementalDates;
};

} // namespace rc

#pragma once

#include "model/ExternalSourceFile.h"
#include "model/FCPMediaFile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc {

class Page3Assignment;
class Page3DestinationFolders;
class Page3Library;
class Page3TransferActivity;

// The external destinations and the links assigned to them: the tab gate
// all three destination modes share, adding, removing and folding a
// destination, and the drops onto one, whose targets are measured on a
// worker. Nothing changes while an external move runs. GUI thread.
class Page3ExternalAssignment : public QObject
{
    Q_OBJECT
public:
    Page3ExternalAssignment(const Page3Library &library, Page3DestinationFolders &folders,
                            Page3TransferActivity &activity, Page3Assignment &assignment, QObject *parent = nullptr);

    // Why the destination tabs are off, one rule for all three: a running
    // transfer first, then no library (an empty URL is none), then a library
    // without media. None: they are on.
    std::optional<QString> destinationTabDisabledReason() const;
    std::optional<QUuid> activeExternalDestinationId() const;

    // The folder is checked (and its bookmark made) on a worker; a folder
    // inside a library bundle, in any spelling, sets transferError.
    QCoro::Task<> addExternalDestination(QString folderURL, std::optional<QByteArray> bookmarkData = std::nullopt);
    void removeExternalDestination(const QUuid &destinationId);
    void toggleExternalDestinationExpanded(const QUuid &destinationId);

    // The dropped files' targets are measured on a worker; the assignment
    // is then made in the drop's order (externalItemsAssigned).
    QCoro::Task<> assignExternalItems(QList<QUuid> fileIds, QUuid destinationId);
    void removeExternalItem(const QUuid &destinationId, const QUuid &itemId);
    void clearExternalItems(const QUuid &destinationId);
    // Reads the disk: any thread but the GUI's.
    static std::optional<ExternalSourceFile> makeExternalSourceFile(const FCPMediaFile &file);

    // The line under the panel when a drop left files out.
    const std::optional<QString> &externalAssignNotice() const { return m_externalAssignNotice; }
    void setExternalAssignNotice(std::optional<QString> text);

signals:
    void externalAssignNoticeChanged();
    // A marker for tests and views: a drop onto the destination was handled.
    void externalItemsAssigned(const QUuid &destinationId);

private:
    const Page3Library &m_library;
    Page3DestinationFolders &m_folders;
    Page3TransferActivity &m_activity;
    Page3Assignment &m_assignment;
    std::optional<QString> m_externalAssignNotice;
};

} // namespace rc

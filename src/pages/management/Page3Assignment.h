#pragma once

#include "appservices/DestinationPanelMode.h"
#include "appservices/UsageEventLog.h"
#include "core/AsyncSemaphore.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace rc {

class AppPreferences;
class Page3DestinationFolders;
class Page3DestinationPolling;
class Page3DisplayList;
class Page3EmbedQueue;
class Page3Keyboard;
class Page3LinkStates;
class Page3Selection;
class Page3TransferActivity;

// The library destinations' cards and the files assigned to them: adding
// and removing a card, the drops onto a card, between cards and back, and
// the marks of the files assigned in each mode (the media list's and the
// assigned list's navigator). The drops' changes are applied in the order
// they came, each after its card's folder was found. GUI thread.
class Page3Assignment : public QObject
{
    Q_OBJECT
public:
    struct Services {
        AppPreferences &preferences;
        QThreadPool &utilityPool;
        UsageEventLog logEvent;
    };
    struct Parts {
        Page3DestinationFolders &folders;
        Page3DestinationPolling &polling;
        const Page3DisplayList &displayList;
        const Page3LinkStates &links;
        Page3EmbedQueue &embedQueue;
        Page3Selection &selection;
        Page3Keyboard &keyboard;
        Page3TransferActivity &activity;
    };

    Page3Assignment(Services services, Parts parts, QObject *parent = nullptr);

    const QSet<QUuid> &transferAssignedIds() const { return m_transferAssignedIds; }
    const QSet<QUuid> &embedAssignedIds() const { return m_embedAssignedIds; }
    const QSet<QUuid> &externalAssignedIds() const { return m_externalAssignedIds; }
    // The marks of the mode chosen now.
    QSet<QUuid> assignedIdsForCurrentMode() const;
    // Makes the three marks again from the cards, the queue and the external
    // destinations, and gives the assigned navigator the list of `mode`
    // (none: the mode chosen now).
    void rebuildAssignedIds(std::optional<DestinationPanelMode> mode = std::nullopt);

    // The folder's bookmark is made on the utility pool; the card appears
    // when it is, in its turn among the assignments asked before and after.
    QCoro::Task<> addTransferDestination(const QString &folderURL);
    void removeTransferDestination(const QUuid &destinationId);
    void toggleDestinationExpanded(const QUuid &destinationId);

    // The drops' changes to the assigned lists are applied in the order they
    // came, each after its destination's check; detached from the views.
    QCoro::Task<> assignFiles(QList<QUuid> ids, QUuid destinationId);
    QCoro::Task<> moveAssignedFiles(QList<QUuid> ids, QUuid destinationId);
    QCoro::Task<> unassignFiles(QList<QUuid> ids);
    void removeAssignedFile(const QUuid &destinationId, const QUuid &itemId);
    void clearAssignedFiles(const QUuid &destinationId);
    // The delete key: the assigned files selected leave every card and,
    // unless an embed runs, the queue.
    void removeSelectedAssignedFiles();
    // Another library is shown: the cards let go of the last one's files.
    void dropAssignmentsOfTheLibraryLeft();
    // Runs `then` once the changes asked before it are applied and, when a
    // destination is named, its folder was found.
    QCoro::Task<> inAssignmentOrder(std::optional<QUuid> checkedDestinationId, std::function<void()> then);

signals:
    void transferAssignedIdsChanged();
    void embedAssignedIdsChanged();
    void externalAssignedIdsChanged();

private:
    QCoro::Task<> addTransferDestinationInOrder(QString path);
    void applyAssignment(const QList<QUuid> &ids, const QUuid &destinationId);
    void applyMove(const QList<QUuid> &ids, const QUuid &destinationId);
    void applyUnassignment(const QList<QUuid> &ids);

    Services m_services;
    Parts m_parts;
    QSet<QUuid> m_transferAssignedIds;
    QSet<QUuid> m_embedAssignedIds;
    QSet<QUuid> m_externalAssignedIds;
    // One drop's check and change at a time, first come first served.
    std::shared_ptr<AsyncSemaphore> m_assignmentOrder = std::make_shared<AsyncSemaphore>(1);
};

} // namespace rc

#pragma once

#include "core/TaskSlot.h"
#include "fileops/DestinationPathTracker.h"
#include "model/Page3ExternalDestination.h"
#include "model/TransferDestination.h"
#include "platform/BookmarkData.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>

class QThreadPool;

namespace rc {

class Clock;
class GuardedFileWriter;

// Page 3's destination folders of both kinds (the library transfer's and the
// external moves'), kept across runs in "transfer_destinations.json", and
// the path tracker that follows the library destinations' folders. The
// parts that change a destination change it here and announce it. GUI
// thread; the file is read and resolved on the utility pool and written by
// its own writer.
class Page3DestinationFolders : public QObject
{
    Q_OBJECT
public:
    using BookmarkMaker = std::function<std::expected<QByteArray, platform::BookmarkError>(const QString &path)>;
    struct Services {
        Clock &clock;
        QThreadPool &utilityPool;
        // Stands for platform::createBookmarkData of a destination on the
        // worker; empty: that one.
        BookmarkMaker createDestinationBookmark;
    };

    static constexpr std::chrono::milliseconds kDestinationsSaveDelay{500};

    explicit Page3DestinationFolders(Services services, QObject *parent = nullptr);
    ~Page3DestinationFolders() override;

    const QList<TransferDestination> &destinations() const { return m_destinations; }
    const QList<Page3ExternalDestination> &externalDestinations() const { return m_externalDestinations; }
    // The destination of that id in the lists above; null when there is none.
    const TransferDestination *destination(const QUuid &id) const;
    const Page3ExternalDestination *externalDestination(const QUuid &id) const;
    qsizetype destinationIndex(const QUuid &id) const;
    qsizetype externalDestinationIndex(const QUuid &id) const;
    // The destination records have no equality: every assignment notifies.
    void setDestinations(QList<TransferDestination> destinations);
    void setExternalDestinations(QList<Page3ExternalDestination> destinations);
    // Changed in place by the parts; each change is announced by its maker.
    QList<TransferDestination> &destinationsForEdit() { return m_destinations; }
    QList<Page3ExternalDestination> &externalDestinationsForEdit() { return m_externalDestinations; }
    void announceDestinations() { emit destinationsChanged(); }
    void announceExternalDestinations() { emit externalDestinationsChanged(); }

    DestinationPathTracker &pathTracker() { return *m_pathTracker; }
    // The seam's bookmark maker, or the platform's: called on a worker, as a
    // bookmark reads the folder and its volume.
    BookmarkMaker destinationBookmarkMaker() const;
    // The destination at `index` is at `url` now; `bookmark`, made there on
    // a worker, replaces its own unless it is empty. Not announced.
    void applyDestinationURL(qsizetype index, const QString &url, const QByteArray &bookmark);

    // ---- the file ----
    static QString destinationsFileURL();
    void scheduleDestinationsSave();
    // A save still waiting is written now (leaving the page, quitting).
    void flushDestinationsSave();
    // Reads the file, resolves both lists on the pool and puts them before
    // any added meanwhile (destinationsRead), then destinationsLoaded.
    QCoro::Task<> loadDestinations();
    // Tests: writes asked of the file so far, and waiting for them.
    qint64 destinationWrites() const { return m_destinationWrites; }
    void waitForDestinationWrites();

signals:
    void destinationsChanged();
    void externalDestinationsChanged();
    // The stored destinations replaced the lists: their assigned files with them.
    void destinationsRead();
    // The file was read, whatever it held.
    void destinationsLoaded();

private:
    static qsizetype destinationIndexIn(const QList<TransferDestination> &list, const QUuid &id);
    GuardedFileWriter &destinationsWriter();
    QCoro::Task<> runDestinationsSave(CancellationToken task);
    void writeDestinationsNow();

    Services m_services;
    QList<TransferDestination> m_destinations;
    QList<Page3ExternalDestination> m_externalDestinations;
    std::unique_ptr<DestinationPathTracker> m_pathTracker;
    TaskSlot m_destinationSaveTask;
    // Keeps an unreadable file aside before the first save replaces it.
    std::unique_ptr<GuardedFileWriter> m_destinationsWriter;
    qint64 m_destinationWrites = 0;
};

} // namespace rc

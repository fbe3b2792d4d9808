// transfer_destinations.json: page 3's destination folders across runs.
#include "pages/management/Page3DestinationFolders.h"

#include "pages/management/Page3DestinationProbe.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/PublishedField.h"
#include "model/TransferDestinationsData.h"
#include "platform/FirstFrameGate.h"
#include "storage/GuardedFileWriter.h"
#include "storage/StorageFacade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

const QString kSaveFailed = QStringLiteral("⚠️ [Page3] 대상 폴더 저장 실패: ");
const QString kLoadFailed = QStringLiteral("⚠️ [Page3] 대상 폴더 로드 실패: ");

// What reading the file found.
struct DestinationsRead {
    bool exists = false;
    std::optional<TransferDestinationsData> data; // version 1 only
    std::optional<QString> error;                 // unreadable or undecodable
    bool otherVersion = false;
    qsizetype skipped = 0;
};

DestinationsRead readDestinationsFile(const QString &path)
{
    DestinationsRead read;
    QFile file(path);
    if (!file.exists())
        return read;
    read.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    const QByteArray bytes = file.readAll();
    QList<json::DecodeError> skipped;
    json::Decoded<TransferDestinationsData> decoded = TransferDestinationsData::decodeFile(bytes, &skipped);
    if (!decoded) {
        read.error = decoded.error().toString();
        return read;
    }
    if (decoded->version != TransferDestinationsData::currentVersion) {
        read.otherVersion = true;
        return read;
    }
    read.skipped = skipped.size();
    read.data = std::move(*decoded);
    return read;
}

} // namespace

Page3DestinationFolders::Page3DestinationFolders(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_pathTracker(std::make_unique<DestinationPathTracker>(m_services.clock))
{
}

Page3DestinationFolders::~Page3DestinationFolders() = default;

qsizetype Page3DestinationFolders::destinationIndexIn(const QList<TransferDestination> &list, const QUuid &id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return i;
    }
    return -1;
}

qsizetype Page3DestinationFolders::destinationIndex(const QUuid &id) const
{
    return destinationIndexIn(m_destinations, id);
}

qsizetype Page3DestinationFolders::externalDestinationIndex(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_externalDestinations.size(); ++i)
        if (m_externalDestinations[i].id == id)
            return i;
    return -1;
}

const TransferDestination *Page3DestinationFolders::destination(const QUuid &id) const
{
    const qsizetype i = destinationIndex(id);
    return i < 0 ? nullptr : &m_destinations.at(i);
}

const Page3ExternalDestination *Page3DestinationFolders::externalDestination(const QUuid &id) const
{
    const qsizetype i = externalDestinationIndex(id);
    return i < 0 ? nullptr : &m_externalDestinations.at(i);
}

void Page3DestinationFolders::setDestinations(QList<TransferDestination> destinations)
{
    publish(this, m_destinations, std::move(destinations), &Page3DestinationFolders::destinationsChanged);
}

void Page3DestinationFolders::setExternalDestinations(QList<Page3ExternalDestination> destinations)
{
    publish(this, m_externalDestinations, std::move(destinations),
            &Page3DestinationFolders::externalDestinationsChanged);
}

Page3DestinationFolders::BookmarkMaker Page3DestinationFolders::destinationBookmarkMaker() const
{
    // Bookmarks here have no security scope to refuse: one kind serves both.
    return m_services.createDestinationBookmark ? m_services.createDestinationBookmark
                                                : BookmarkMaker(&platform::createBookmarkData);
}

void Page3DestinationFolders::applyDestinationURL(qsizetype index, const QString &url, const QByteArray &bookmark)
{
    TransferDestination &destination = m_destinations[index];
    destination.url = url;
    destination.lastKnownPath = url;
    destination.name = QFileInfo(url).fileName();
    if (!bookmark.isEmpty())
        destination.bookmarkData = bookmark;
    m_pathTracker->track(destination.id, url);
}

// ---- the file ----

QString Page3DestinationFolders::destinationsFileURL()
{
    const QString path = storageFileURL(QStringLiteral("transfer_destinations.json"));
    // A failure is the later read's or write's to report.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

GuardedFileWriter &Page3DestinationFolders::destinationsWriter()
{
    if (!m_destinationsWriter)
        m_destinationsWriter = std::make_unique<GuardedFileWriter>(destinationsFileURL(),
                                                                   QStringLiteral("Page3Destinations"), kSaveFailed);
    return *m_destinationsWriter;
}

void Page3DestinationFolders::scheduleDestinationsSave()
{
    CancellationToken task;
    replaceTask(m_destinationSaveTask, task);
    runDestinationsSave(task); // detached; its token is the field's
}

QCoro::Task<> Page3DestinationFolders::runDestinationsSave(CancellationToken task)
{
    QPointer<Page3DestinationFolders> self(this);
    co_await m_services.clock.sleep(kDestinationsSaveDelay, task);
    if (!self || task.isCancelled())
        co_return;
    m_destinationSaveTask.reset();
    writeDestinationsNow();
}

void Page3DestinationFolders::writeDestinationsNow()
{
    TransferDestinationsData data;
    data.destinations = m_destinations;
    data.externalDestinations = m_externalDestinations;
    ++m_destinationWrites;
    // Encoded on the writer thread from the copies taken here.
    destinationsWriter().write([data]() -> std::expected<QByteArray, QString> { return data.encodedFile(); });
}

void Page3DestinationFolders::flushDestinationsSave()
{
    if (!m_destinationSaveTask)
        return;
    cancelTask(m_destinationSaveTask);
    writeDestinationsNow();
}

void Page3DestinationFolders::waitForDestinationWrites()
{
    if (m_destinationsWriter)
        m_destinationsWriter->waitForIdle();
}

QCoro::Task<> Page3DestinationFolders::loadDestinations()
{
    QPointer<Page3DestinationFolders> self(this);
    QFuture<void> firstFrame = platform::FirstFrameGate::opened();
    co_await firstFrame;
    if (!self)
        co_return;
    const QString path = destinationsFileURL();
    GuardedFileWriter &writer = destinationsWriter();
    // The futures are named, not temporaries of the co_await expressions:
    // GCC 12 destroys those twice.
    QFuture<DestinationsRead> reading = QtConcurrent::run(&m_services.utilityPool, &readDestinationsFile, path);
    const DestinationsRead read = co_await reading;
    if (!self)
        co_return;
    if (read.error) {
        logLine(kLoadFailed + *read.error);
        // Kept aside before the next save replaces it: the user's folders
        // are still in it.
        writer.original().fileWasUnreadable();
    } else if (read.otherVersion) {
        writer.original().fileWasUnreadable();
    } else if (read.data) {
        writer.original().recordsWereSkipped(read.skipped);
        QFuture<QList<TransferDestination>> resolving =
            QtConcurrent::run(&m_services.utilityPool, &Page3DestinationProbe::resolveLoadedDestinations,
                              read.data->destinations);
        const QList<TransferDestination> resolved = co_await resolving;
        if (!self)
            co_return;
        // Folders added while the file was read stay, after the stored ones.
        QList<TransferDestination> merged = resolved;
        for (const TransferDestination &added : std::as_const(m_destinations)) {
            if (destinationIndexIn(merged, added.id) < 0)
                merged.append(added);
        }
        setDestinations(std::move(merged));
        m_pathTracker->stopMonitoring();
        m_pathTracker->untrackAll();
        for (const TransferDestination &destination : std::as_const(m_destinations)) {
            if (destination.isAccessible && !destination.isDeleted)
                m_pathTracker->track(destination.id, destination.url);
        }
        m_pathTracker->startMonitoring();
        QFuture<QList<Page3ExternalDestination>> resolvingExternal = QtConcurrent::run(
            &m_services.utilityPool, &Page3DestinationProbe::resolveLoadedExternalDestinations,
            read.data->externalDestinations);
        const QList<Page3ExternalDestination> external = co_await resolvingExternal;
        if (!self)
            co_return;
        QList<Page3ExternalDestination> mergedExternal = external;
        for (const Page3ExternalDestination &added : std::as_const(m_externalDestinations)) {
            if (std::none_of(mergedExternal.cbegin(), mergedExternal.cend(),
                             [&](const Page3ExternalDestination &d) { return d.id == added.id; }))
                mergedExternal.append(added);
        }
        setExternalDestinations(std::move(mergedExternal));
        emit destinationsRead();
    }
    emit destinationsLoaded();
}

} // namespace rc

// transfer_destinations.json: page 3's destination folders across runs.
#include "pages/management/Page3ViewModel.h"

#include "core/Log.h"
#include "model/TransferDestinationsData.h"
#include "storage/GuardedFileWriter.h"
#include "storage/StorageFacade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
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

QString Page3ViewModel::destinationsFileURL()
{
    const QString path = storageFileURL(QStringLiteral("transfer_destinations.json"));
    // A failure is the later read's or write's to report.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

GuardedFileWriter &Page3ViewModel::destinationsWriter()
{
    if (!m_destinationsWriter)
        m_destinationsWriter = std::make_unique<GuardedFileWriter>(destinationsFileURL(),
                                                                   QStringLiteral("Page3Destinations"), kSaveFailed);
    return *m_destinationsWriter;
}

void Page3ViewModel::scheduleDestinationsSave()
{
    CancellationToken task;
    replaceTask(m_destinationSaveTask, task);
    runDestinationsSave(task); // detached; its token is the field's
}

QCoro::Task<> Page3ViewModel::runDestinationsSave(CancellationToken task)
{
    QPointer<Page3ViewModel> self(this);
    co_await m_services.clock.sleep(kDestinationsSaveDelay, task);
    if (!self || task.isCancelled())
        co_return;
    m_destinationSaveTask.reset();
    writeDestinationsNow();
}

void Page3ViewModel::writeDestinationsNow()
{
    TransferDestinationsData data;
    data.destinations = m_destinations;
    data.externalDestinations = m_externalDestinations;
    ++m_destinationWrites;
    // Encoded on the writer thread from the copies taken here.
    destinationsWriter().write([data]() -> std::expected<QByteArray, QString> { return data.encodedFile(); });
}

void Page3ViewModel::flushDestinationsSave()
{
    if (!m_destinationSaveTask)
        return;
    cancelTask(m_destinationSaveTask);
    writeDestinationsNow();
}

void Page3ViewModel::waitForDestinationWrites()
{
    if (m_destinationsWriter)
        m_destinationsWriter->waitForIdle();
}

QCoro::Task<> Page3ViewModel::loadDestinations()
{
    QPointer<Page3ViewModel> self(this);
    const QString path = destinationsFileURL();
    GuardedFileWriter &writer = destinationsWriter();
    // The futures are named, not temporaries of the co_await expressions:
    // GCC 12 destroys those twice.
    QFuture<DestinationsRead> reading = QtConcurrent::run(&m_utilityPool, &readDestinationsFile, path);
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
            QtConcurrent::run(&m_utilityPool, &resolveLoadedDestinations, read.data->destinations);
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
            &m_utilityPool, &resolveLoadedExternalDestinations, read.data->externalDestinations);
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
        rebuildAssignedIds();
    }
    startDestinationMonitor();
    emit destinationsLoaded();
}

} // namespace rc

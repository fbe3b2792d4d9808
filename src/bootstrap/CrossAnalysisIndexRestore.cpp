#include "bootstrap/CrossAnalysisIndexRestore.h"

#include "bootstrap/FolderStructureSignature.h"
#include "bootstrap/StartupRestoreServices.h"
#include "model/LibrarySnapshotID.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

QCoro::Task<> passed(std::shared_ptr<RestoreGate> gate)
{
    if (!gate->ended)
        co_await suspendUntilResumed([&gate](Continuation continuation) {
            gate->waiting.append(std::move(continuation));
        });
}

// Detached: it outlives the step and the run. Only a reconciliation that
// finished without a database error starts the worker and the self-heal.
QCoro::Task<> reconcileInBackground(StartupRestoreServices *services, QStringList libraryPaths,
                                    QString librarySnapshot, std::shared_ptr<RestoreGate> structures,
                                    std::shared_ptr<RestoreGate> outcome)
{
    // The pages first: after a session that changed a library of 100,000
    // files the reconciliation empties its half, a cascade over every row
    // (0.4 s of CPU on the database's thread, and its quick check before
    // that), which ran beside the last steps of the run and page 1's first
    // fill and held the pages back on a loaded machine. Nothing the pages
    // show reads the database.
    co_await passed(std::move(outcome));
    co_await passed(std::move(structures));
    const QString signature = co_await folderStructureSignature(*services);
    const QStringList folderPaths = services->registeredFolderPaths();
    const bool reconciled = co_await services->reconcileSnapshotMeta(
        std::move(libraryPaths), folderPaths, std::move(librarySnapshot), signature);
    if (!reconciled)
        co_return;
    services->startIdleWorker();
    services->scheduleMetadataHeal(QStringLiteral("bootstrap"));
}

} // namespace

CrossAnalysisIndexRestore::CrossAnalysisIndexRestore(StartupRestoreServices &services)
    : m_services(services)
{
}

QCoro::Task<> CrossAnalysisIndexRestore::restoreCrossAnalysisIndex(std::shared_ptr<RestoreGate> structures,
                                                                   std::shared_ptr<RestoreGate> outcome)
{
    const StartupRestoreServices::Libraries libraries = co_await m_services.loadLibraries();

    // The digest reads every file of every library (100,000 files and more):
    // off the main thread, on a copy (the records are shared, not copied).
    // The same dictionary always gives the same text, so the one digest
    // serves both the index check and the reconciliation.
    // Named before it is awaited (GCC 12 and lambda temporaries in co_await).
    QFuture<QString> hashing = QtConcurrent::run([libraries] { return LibrarySnapshotID::compute(libraries).hash; });

    QSet<QString> pathSet;
    pathSet.reserve(libraries.size());
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it)
        pathSet.insert(it.key());

    const bool adopted = co_await m_services.loadIndexFromDisk(hashing, pathSet);
    const QString snapshot = co_await hashing;
    if (!adopted)
        co_await m_services.buildIndex(libraries);

    reconcileInBackground(&m_services, libraries.keys(), snapshot, std::move(structures), std::move(outcome));
}

} // namespace rc

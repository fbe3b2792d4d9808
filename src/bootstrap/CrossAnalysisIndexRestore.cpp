#include "bootstrap/CrossAnalysisIndexRestore.h"

#include "bootstrap/FolderStructureSignature.h"
#include "bootstrap/StartupRestoreServices.h"
#include "model/LibrarySnapshotID.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

// Detached: it outlives the step and the run. Only a reconciliation that
// finished without a database error starts the worker and the self-heal.
QCoro::Task<> reconcileInBackground(StartupRestoreServices *services, QStringList libraryPaths,
                                    QString librarySnapshot,
                                    std::shared_ptr<StructureRestoreState> structures)
{
    if (!structures->ended)
        co_await suspendUntilResumed([&structures](Continuation continuation) {
            structures->waiting.append(std::move(continuation));
        });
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

QCoro::Task<> CrossAnalysisIndexRestore::restoreCrossAnalysisIndex(std::shared_ptr<StructureRestoreState> structures)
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

    reconcileInBackground(&m_services, libraries.keys(), snapshot, std::move(structures));
}

} // namespace rc

#include "relink/FixBrokenApply.h"

#include "core/Localizable.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "platform/EntryIdentity.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/CandidateSearch.h"
#include "relink/FixBrokenChoices.h"
#include "relink/LinkChangeSuspension.h"
#include "relink/RelinkVolumes.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

FixBrokenApply::FixBrokenApply(AutoRelinkViewModel &model) : m_model(model) {}

SymlinkSwapOutcome FixBrokenApply::executeRelink(const RelinkEntry &row, const QString &newTargetPath,
                                                 RelinkFileOperations &operations)
{
    const FCPMediaFile &file = row.brokenFile;
    if (probeExecutability(file, newTargetPath, file.sizeBytes) != CandidateExecutability::executable)
        return SymlinkSwapOutcome::failed;
    if (file.isMissingReference)
        return operations.repointLibrarySymlink(file, newTargetPath) ? SymlinkSwapOutcome::swapped
                                                                      : SymlinkSwapOutcome::failed;
    // A copy renamed to the lost file's name where the lost file stood is
    // what the link leads to already: nothing is left to turn.
    if (const std::optional<platform::EntryIdentity> target = platform::entryIdentity(newTargetPath);
        target && platform::entryIdentity(file.url) == target)
        return SymlinkSwapOutcome::swapped;
    // The row tells of the link as it was listed (from the analysis's
    // record, which may be old): one that leads to its file again is no
    // longer broken, and one another program re-pointed since keeps its text.
    if (!isStillBroken(file))
        return SymlinkSwapOutcome::changedMeanwhile;
    return operations.swapSymlinkTarget(file.url, file.symlinkTarget, newTargetPath,
                                        QStringLiteral("[AutoRelink.executeRelink]"));
}

bool FixBrokenApply::isStillBroken(const FCPMediaFile &link)
{
    // The same resolution the listing uses: a drive mounted under another
    // name leads the link to its file too.
    const LinkResolutionResult resolution =
        LibrarySymlinkResolution::resolveLibrarySymlinks({link}, std::nullopt, true, 1).resolution;
    return LibrarySymlinkResolution::brokenLinkIds(resolution.stateById).contains(link.id)
           || LibrarySymlinkResolution::unmountedLinkIds(resolution.stateById).contains(link.id);
}

QCoro::Task<FileJobResult> FixBrokenApply::applyFixBroken(FileJobControl control)
{
    const CancellationToken cancel = control.cancel;
    QPointer<AutoRelinkViewModel> self(&m_model);
    const AutoRelinkViewModel::Services &services = m_model.services();
    const QString trimmed = trimmedSearchText(m_model.m_state.searchText);
    QList<RelinkEntry> runList;
    for (const RelinkEntry &row : std::as_const(m_model.m_state.entries)) {
        if (row.status.is(RelinkEntryStatus::Kind::ready) && row.chosenAlternative() && isShown(row, trimmed))
            runList.append(row);
    }
    if (runList.isEmpty())
        co_return FileJobResult{};

    // Held for the whole run and released on every way out of it, also when
    // the model goes away in the middle.
    const LinkChangeSuspension suspension(services.libraryWatcher, services.monitoredFolders);
    if (services.logEvent)
        services.logEvent(AnalyticsEvent::relinkExecuted, {{QStringLiteral("selected_count"), int(runList.size())}});
    m_model.publish(&AutoRelinkViewState::lastRelinkCompletedCount, 0, AutoRelinkField::lastRelinkCompletedCount);
    m_model.publish(&AutoRelinkViewState::lastRelinkFailedCount, 0, AutoRelinkField::lastRelinkFailedCount);
    m_model.publish(&AutoRelinkViewState::isRelinking, true, AutoRelinkField::isRelinking);
    m_model.relinkActivity().beginRelinkProgress(runList.size());

    const auto setStatus = [this](const QUuid &id, const RelinkEntryStatus &status) {
        for (RelinkEntry &entry : m_model.m_state.entries) {
            if (entry.id == id) {
                entry.status = status;
                emit m_model.stateChanged(AutoRelinkField::entries);
                return;
            }
        }
    };
    for (const RelinkEntry &row : std::as_const(runList))
        setStatus(row.id, RelinkEntryStatus::of(RelinkEntryStatus::Kind::relinking));

    const QString failedText = localized(QStringLiteral("symlink_creation_failed"));
    // How each row of the run ended, put in run order at the end.
    QHash<QUuid, FileJobItem> ended;
    const QString changedKey = QStringLiteral("auto_relink_link_changed");
    const auto settle = [&](const RelinkEntry &row, FileJobOutcome outcome, std::optional<FileJobErrorCode> code,
                            const QString &textKey = QStringLiteral("symlink_creation_failed")) {
        std::optional<FileJobError> error;
        if (code)
            error = FileJobError::keyed(*code, textKey);
        ended.insert(row.id, FileJobItem{row.id, row.brokenFile.url, outcome, error});
    };
    const auto result = [&] {
        FileJobResult job;
        for (const RelinkEntry &row : std::as_const(runList))
            job.items.append(ended.value(row.id, FileJobItem{row.id, row.brokenFile.url, FileJobOutcome::undone, {}}));
        job.cancelled = job.count(FileJobOutcome::undone) > 0;
        return job;
    };
    // The chosen file is probed where it lies before anything is renamed: a
    // file that vanished, became a link or has another size keeps its name,
    // and its row fails without any change on disk.
    QHash<QUuid, QString> targets;
    QList<RelinkEntry> toExecute;
    RelinkFileOperations &operations = services.fileOperations;
    const QList<PathRenameListener *> listeners = services.renameListeners;
    // A row the cancel reached before its turn is left as it was, ready to
    // be applied again.
    const auto undo = [&](const RelinkEntry &row) {
        setStatus(row.id, RelinkEntryStatus::of(RelinkEntryStatus::Kind::ready));
        settle(row, FileJobOutcome::undone, std::nullopt);
    };
    for (const RelinkEntry &row : std::as_const(runList)) {
        if (cancel.isCancelled()) {
            undo(row);
            continue;
        }
        const AlternativeCandidate chosen = *row.chosenAlternative();
        QString target = chosen.path;
        if (probeExecutability(row.brokenFile, chosen.path, row.brokenFile.sizeBytes)
            != CandidateExecutability::executable) {
            setStatus(row.id, RelinkEntryStatus::failed(failedText));
            settle(row, FileJobOutcome::failed, FileJobErrorCode::notVerified);
            m_model.relinkActivity().relinkItemCompleted();
            continue;
        }
        if (chosen.matchingMode == CandidateMatchingMode::normalizedName
            || chosen.matchingMode == CandidateMatchingMode::sizeTypeOnly) {
            // The copy takes the lost file's name only for a link still
            // lost: one that leads to its file again needs no copy renamed.
            if (!row.brokenFile.isMissingReference) {
                QFuture<bool> looking = QtConcurrent::run(&FixBrokenApply::isStillBroken, row.brokenFile);
                const bool stillBroken = co_await looking;
                if (!self)
                    co_return result();
                if (!stillBroken) {
                    setStatus(row.id, RelinkEntryStatus::failed(localized(changedKey)));
                    settle(row, FileJobOutcome::failed, FileJobErrorCode::linkFailed, changedKey);
                    m_model.relinkActivity().relinkItemCompleted();
                    continue;
                }
            }
            const qint64 size = chosen.sizeBytes >= 1 ? chosen.sizeBytes : row.brokenFile.sizeBytes;
            const RelinkFileOperations::RenameOutcome renamed =
                co_await operations.renameExternalFile(chosen.path, row.brokenFile.name, size);
            if (!self)
                co_return result();
            if (renamed.success && renamed.path != chosen.path) {
                for (PathRenameListener *listener : listeners)
                    listener->pathRenamed(chosen.path, renamed.path);
            }
            if (!renamed.path.isEmpty())
                target = renamed.path;
        }
        targets.insert(row.id, target);
        toExecute.append(row);
    }

    // The links are re-pointed one after another, off this thread, and the
    // cancel is read between them: what it stops is not applied.
    qint64 done = 0;
    for (const RelinkEntry &row : std::as_const(toExecute)) {
        if (!cancel.isCancelled())
            control.report(done++, toExecute.size(), FileJobUnit::files, row.brokenFile.name);
        if (cancel.isCancelled()) {
            undo(row);
            continue;
        }
        const QString target = targets.value(row.id);
        QFuture<SymlinkSwapOutcome> relinking = QtConcurrent::run([row, target, &operations] {
            return executeRelink(row, target, operations);
        });
        const SymlinkSwapOutcome swapped = co_await relinking;
        if (!self)
            co_return result();
        const bool success = swapped == SymlinkSwapOutcome::swapped;
        const bool changed = swapped == SymlinkSwapOutcome::changedMeanwhile;
        if (success)
            m_appliedTargets.insert(row.id, target);
        settle(row, success ? FileJobOutcome::succeeded : FileJobOutcome::failed,
               success ? std::nullopt : std::optional(FileJobErrorCode::linkFailed),
               changed ? changedKey : QStringLiteral("symlink_creation_failed"));
        setStatus(row.id, success   ? RelinkEntryStatus::of(RelinkEntryStatus::Kind::completed)
                          : changed ? RelinkEntryStatus::failed(localized(changedKey))
                                    : RelinkEntryStatus::failed(failedText));
        m_model.relinkActivity().relinkItemCompleted();
    }
    if (!cancel.isCancelled())
        control.report(toExecute.size(), toExecute.size(), FileJobUnit::files);
    m_model.relinkActivity().flushRelinkProgress();
    m_model.publish(&AutoRelinkViewState::lastRelinkCompletedCount, completedRelinkCount(m_model.m_state.entries),
                    AutoRelinkField::lastRelinkCompletedCount);
    m_model.publish(&AutoRelinkViewState::lastRelinkFailedCount, failedRelinkCount(m_model.m_state.entries),
                    AutoRelinkField::lastRelinkFailedCount);
    m_model.publish(&AutoRelinkViewState::isRelinking, false, AutoRelinkField::isRelinking);
    co_return result();
}

RelinkResult FixBrokenApply::relinkResult() const
{
    RelinkResult result;
    for (const RelinkEntry &row : m_model.m_state.entries) {
        if (!row.status.is(RelinkEntryStatus::Kind::completed))
            continue;
        result.relinkedFileIds.insert(row.id);
        // The path the link points at now: a renamed file's new path.
        if (const auto applied = m_appliedTargets.constFind(row.id); applied != m_appliedTargets.cend())
            result.newTargetPaths.insert(row.id, *applied);
        else if (const AlternativeCandidate *chosen = row.chosenAlternative())
            result.newTargetPaths.insert(row.id, chosen->path);
    }
    return result;
}

} // namespace rc

#pragma once

#include "core/CancellationToken.h"
#include "fileops/FileJobControl.h"
#include "linkstatus/ContentVerification.h"
#include "linkstatus/LocationExistence.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/LinkStatusComponent.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

class FCPLibraryStorageManager;
class FileDuplicationView;
class NASHostThroughputRegistry;
class SameFileEquivalenceStore;
class StampedDigestCache;

// The link-status, externalize and media-change half of one manage-media
// model: it loads the rows in two stages, proves in the background which
// copies hold the same content and which places and link targets still
// exist, moves the rows' choices to a target volume, and executes the chosen
// changes one file at a time. It publishes through the model it is attached
// to (and gives it its distribution and location validation).
//
// Main thread only. Background work gets copies of the rows, and its results
// are dropped once a newer load has started.
class LinkStatusModel : public QObject, public LinkStatusComponent
{
    Q_OBJECT
public:
    struct Services {
        SameFileEquivalenceStore &equivalences;
        StampedDigestCache &digests;
        NASHostThroughputRegistry &throughput;
        // Where missing link targets are recorded; null: nowhere.
        FCPLibraryStorageManager *libraryStore = nullptr;
        // The duplicate tracker's places; null: none beyond the stored ones.
        const FileDuplicationView *duplicates = nullptr;
        // The network host of a path; empty: the platform's answer.
        std::function<std::optional<QString>(const QString &path)> networkHost;
    };
    LinkStatusModel(AutoRelinkViewModel &model, Services services, QObject *parent = nullptr);
    ~LinkStatusModel() override;
    Q_DISABLE_COPY(LinkStatusModel)

    AutoRelinkViewModel &model() { return m_model; }

    // ---- loading ----
    void loadLinkStatus(QList<FCPMediaFile> originalFiles, QList<FCPMediaFile> symlinkedFiles, QSet<QUuid> brokenIds,
                        QSet<QUuid> unmountedIds, bool candidateMatching);
    void startTargetExistenceValidation(qint64 generation);

    // ---- content verification ----
    void startContentVerification(qint64 generation);
    bool isContentVerified(const QString &path) const;
    void dropMismatchedLocations(const QSet<QString> &mismatched);

    // ---- target volumes ----
    void selectMediaChangeVolume(const QString &volume);
    void resetMediaChangeVolume();
    void selectExternalizeVolume(const QString &volume);
    void resetExternalizeVolume();
    void clearLastExecutionCounts();

    // ---- places ----
    void applyLocationValidation(qint64 generation, const QList<std::pair<QString, bool>> &results,
                                 const QList<NormalizedLocationSnapshot> &snapshots);
    // The states the disk gave the link rows' targets (healthy, missing,
    // unmounted); the rows that differ take them and the record learns it.
    // `mountedNames`: the volumes mounted when the disk was asked.
    void applyTargetExistence(qint64 generation, const QHash<QUuid, LinkResolutionState> &seen,
                              const QSet<QString> &mountedNames, const std::optional<QString> &library);
    void selectLocation(const QUuid &entryId, int index);
    // Whether a changed original lies on a volume that does not report itself
    // as local (unknown counts as not local). The search text is not applied.
    bool hasNonLocalExternalizeSource() const;

    // ---- execute and result ----
    // One item per changed row the run takes (by the row's id and its
    // file's path): changed, failed, rolled back (a renamed copy got its
    // name back, an original came back from the trash), or skipped.
    // `job`'s cancel is read before each row: the rows not reached stay as
    // they were (undone), ready to be run again. Its progress counts rows.
    QCoro::Task<FileJobResult> executeLinkStatusChanges(bool allowDirectDelete, RelinkMode mode,
                                                        FileJobControl job);
    // With no owner to cancel it (an overload: see MediaDeletionService).
    QCoro::Task<FileJobResult> executeLinkStatusChanges(bool allowDirectDelete, RelinkMode mode);
    RelinkResult makeLinkStatusRelinkResult() const;
    // The journals of the originals the runs so far turned into links, for
    // the run's result (RelinkResult::journals); the model keeps none after.
    QList<std::shared_ptr<FileOperationJournal>> takeExternalizeJournals();

    // ---- the model's link-status half ----
    AllFilesDistribution volumeDistribution(const AutoRelinkViewModel &model) const override;
    CancellationToken startLocationValidation(AutoRelinkViewModel &model, qint64 generation,
                                              QSet<QString> skip) override;

    // The last finished verification: places taken from remembered stamps,
    // and fingerprints computed.
    int lastSeededCount() const { return m_lastSeeded; }
    int lastHashedCount() const { return m_lastHashed; }

signals:
    // A load published its last rows (light or full), or ended without rows.
    void linkStatusLoadFinished(qint64 generation);
    // A run ended (its results applied only when its load is still current).
    void contentVerificationFinished(qint64 generation);
    void targetExistenceFinished(qint64 generation);
    void locationValidationFinished(qint64 generation);

private:
    struct LoadInputs;
    struct Outcome;

    const AutoRelinkViewState &state() const { return m_model.state(); }
    qint64 generation() const { return m_model.linkStatusLoadGeneration(); }
    template<typename T>
    void publish(T AutoRelinkViewState::*member, T value, AutoRelinkField field)
    {
        m_model.publish(member, std::move(value), field);
    }

    QCoro::Task<> runLoad(LoadInputs inputs, CancellationToken token);
    QCoro::Task<> runTargetExistence(QList<std::pair<QUuid, QString>> requests, qint64 generation,
                                     std::optional<QString> library, CancellationToken token);
    QCoro::Task<> runContentVerification(QList<ContentVerificationProbe> probes, QList<QList<qsizetype>> lanes,
                                         qint64 generation, CancellationToken token);
    QCoro::Task<> runLocationValidation(QList<EntryStringSnapshot> snapshots, QSet<QString> skip, qint64 generation,
                                        CancellationToken token);
    void publishVerifiedBatch(qint64 generation, QStringList &batch);
    void publishDifferingBatch(qint64 generation, QStringList &batch);

    QCoro::Task<Outcome> externalize(LinkStatusEntry row, QString candidate, qint64 expectedSize, bool rename,
                                     bool allowDirectDelete);
    QCoro::Task<Outcome> applyLink(LinkStatusEntry row, QString candidate, qint64 expectedSize, bool rename);
    QCoro::Task<std::optional<QString>> renameCandidate(QString path, QString newName, qint64 size);
    QCoro::Task<bool> renameBack(QString renamedPath, QString originalPath, qint64 size);
    QCoro::Task<std::optional<double>> measuredDuration(QString path, MediaKind kind);
    void recordOutcome(const QUuid &id, const Outcome &outcome);
    void setRowStatus(const QUuid &id, const RelinkEntryStatus &status);

    AutoRelinkViewModel &m_model;
    Services m_services;
    std::optional<CancellationToken> m_linkStatusLoadTask;
    std::optional<CancellationToken> m_targetExistenceValidationTask;
    std::optional<CancellationToken> m_contentVerificationTask;
    int m_lastSeeded = 0;
    int m_lastHashed = 0;
    // Until takeExternalizeJournals(); a model that goes first leaves them to
    // the next start, which reads their libraries again.
    QList<std::shared_ptr<FileOperationJournal>> m_externalizeJournals;
};

} // namespace rc

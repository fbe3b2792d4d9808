#pragma once

#include "core/CancellationToken.h"
#include "core/Continuation.h"
#include "platform/MountTable.h"
#include "platform/SpotlightQuery.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

// What a quick scan hands back: the folders that hold libraries, and per
// folder (keyed by its path) the libraries found directly in it. Paths are
// standardized absolute path texts.
struct QuickScanResult {
    QStringList parentFolders;
    QHash<QString, QStringList> discoveredLibraries;
};

// The raw result of the index search and of the walk of one volume.
struct ScanRawResult {
    QSet<QString> folderPaths;
    QHash<QString, QStringList> libraryURLsByFolder;

    // Union of the folders; each folder's list of `other` appended to ours.
    void merge(const ScanRawResult &other);
};

// Finds every editor library on the user's volumes so that the libraries
// page can add the folders that hold them: first a search of the disks'
// index by file name, then a walk of the volumes, all volumes at once.
// There is no such index on Linux: its query reports that it did not start,
// and the walk finds everything.
//
// Bound to the main thread; the volume list and the walks run in background
// tasks. One scan at a time: a new scan ends the running one, whose caller
// gets an empty result, as does the caller of a cancelled scan.
class FCPQuickScanService : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FCPQuickScanService)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)

public:
    struct VolumeInfo {
        QString url; // the volume's root path
        QString name;
        bool isLocal = false;
        bool isReadOnly = false;
        bool operator==(const VolumeInfo &) const = default;
    };

    // Where the service gets its index queries and, for a scan of all
    // volumes, the volume roots; the defaults are the platform's.
    struct Environment {
        platform::SpotlightQueryFactory makeQuery;
        std::function<QStringList()> listVolumes;
    };

    explicit FCPQuickScanService(QObject *parent = nullptr);
    explicit FCPQuickScanService(Environment environment, QObject *parent = nullptr);
    ~FCPQuickScanService() override;

    // The process-wide instance, created on first use on the main thread.
    static FCPQuickScanService &shared();

    // Scans the given volume roots (nothing: every mounted volume). Never
    // fails; a cancelled or superseded scan gives an empty result.
    QCoro::Task<QuickScanResult> scanForLibraries(std::optional<QStringList> selectedVolumes = std::nullopt);
    // Ends the running scan at once; its caller receives an empty result.
    // progress and statusText keep their last values.
    void cancelScan();

    // The mounted volumes for the drive selection, in the platform's order.
    static QList<VolumeInfo> mountedVolumes();
    // The same from a given mount table.
    static QList<VolumeInfo> mountedVolumes(const QList<platform::MountEntry> &mountTable);

    // The walk of one volume: libraries by parent folder, never descending
    // into a library, a backup or cloud folder, a developer or system folder,
    // a package, a hidden folder or a pseudo file system; from "/" it stays
    // on the root's own file system. Stops when `token` is cancelled and
    // returns what it found so far. Any thread; blocks while it walks.
    static ScanRawResult walkVolume(const QString &volumeRoot, const CancellationToken &token);

    // The steps' status texts are catalog keys, looked up where they are
    // shown; a volume's step is its name followed by the volume suffix,
    // shown through the volume format key with the name in its place.
    static const QString spotlightStatusKey;     // "Spotlight 검색 중..."
    static const QString volumesStatusKey;       // "연결된 볼륨 스캔 중..."
    static const QString doneStatusKey;          // "검색 완료"
    static const QString volumeStatusSuffix;     // " 스캔 중..."
    static const QString volumeStatusFormatKey;  // "%@ 스캔 중..."

    bool isScanning() const { return m_isScanning; }
    double progress() const { return m_progress; }
    QString statusText() const { return m_statusText; }

signals:
    void isScanningChanged();
    void progressChanged();
    void statusTextChanged();

private:
    struct PendingScan {
        Continuation continuation;
        QuickScanResult result;
    };

    void startSpotlightQuery(std::shared_ptr<PendingScan> pending);
    ScanRawResult collectSpotlightResults() const;
    void stopQuery();
    void startVolumeScan();
    QCoro::Task<> runVolumeScan(CancellationToken token, std::optional<QStringList> selectedVolumes,
                                ScanRawResult spotlight);
    QCoro::Task<ScanRawResult> walkVolumes(QStringList volumes, CancellationToken token);
    void reportVolumeProgress(int done, int count, const QString &volumeName);
    void finishScan(QStringList parentFolders, QHash<QString, QStringList> libraries);

    void setIsScanning(bool value);
    void setProgress(double value);
    void setStatusText(const QString &value);

    Environment m_environment;
    bool m_isScanning = false;
    double m_progress = 0;
    QString m_statusText;
    std::unique_ptr<platform::SpotlightQuery> m_query;
    std::shared_ptr<PendingScan> m_pending;
    QList<QMetaObject::Connection> m_observers;
    std::optional<CancellationToken> m_volumeScan; // cancels the running volume phase
    std::optional<QStringList> m_selectedVolumes;
};

} // namespace rc

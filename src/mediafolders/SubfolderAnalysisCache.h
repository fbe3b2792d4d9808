#pragma once

#include "core/Clock.h"
#include "model/SubfolderAnalysisProgress.h"
#include "model/CachedSubfolderAnalysisData.h"
#include "model/MediaFolder.h"
#include "storage/SerialFileWriter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace rc {

class Debouncer;
// The completed subfolder analyses of each registered folder, so that a
// restart neither shows them as unanalysed nor runs them again: the store
// (the content of "subfolder_analysis_cache.json", an object from folder-id
// text to the folder's summaries), and the index of the folders whose
// analysis need not run again. An entry is valid when it is of version 1 and
// has a summary; only valid entries are indexed or restored, the others are
// kept and written back as they are. Main thread; file work off it except
// for the synchronous load and the termination write.
class SubfolderAnalysisCache
{
public:
    static constexpr const char *kFileName = "subfolder_analysis_cache.json";
    static constexpr std::chrono::milliseconds kSaveDelay{300};
    using Store = QHash<QString, CachedSubfolderAnalysisData>;
    using SubfolderStates = QHash<QString, SubfolderAnalysisProgress>;

    SubfolderAnalysisCache(Clock &clock, std::function<bool()> factoryResetInProgress);
    ~SubfolderAnalysisCache();
    SubfolderAnalysisCache(const SubfolderAnalysisCache &) = delete;
    SubfolderAnalysisCache &operator=(const SubfolderAnalysisCache &) = delete;

    QString path() const { return m_file.path(); }
    static bool isValid(const CachedSubfolderAnalysisData &entry);

    // Any thread: an absent file is an empty store; one that cannot be read
    // or decoded is logged and gives an empty store.
    static Store readFile(const QString &path);

    // Reads the file in the background once, then indexes its valid entries.
    QCoro::Task<> loadInBackground();
    // Reads the file on this thread unless it was read; the index is left.
    const Store &loadSynchronously();
    bool isLoaded() const { return m_loaded; }
    const Store &store() const { return m_store; }

    const QSet<QUuid> &index() const { return m_index; }
    void addToIndex(const QUuid &folderId) { m_index.insert(folderId); }

    // Re-indexes the valid entries of the registered folders and gives the
    // completed summaries to publish, in folder then stored order.
    QList<SubfolderAnalysisProgress> restore(const QList<MediaFolder> &folders);

    // Keeps the completed states of the registered folder at `folderPath`
    // (itself and below) as its entry. Nothing for a folder that is not
    // registered: its entries could be any folder's.
    void update(const QUuid &folderId, const std::optional<QString> &folderPath, const SubfolderStates &states,
                const QDateTime &now);
    void remove(const QUuid &folderId);
    void clear();

    void scheduleSave();
    void cancelPendingSave();
    // Termination: writes the store on this thread. An empty store is
    // written ({}) only when a write of it was pending; otherwise the file
    // stays as it is.
    void saveAtTermination();

    void waitForPendingWrites() { m_file.waitForIdle(); }

private:
    void writePendingInBackground();

    std::function<bool()> m_factoryResetInProgress;
    SerialFileWriter m_file;
    Store m_store;
    QSet<QUuid> m_index;
    bool m_loaded = false;
    Store m_pendingSnapshot;
    std::unique_ptr<Debouncer> m_save;
    // Expires with this object: a load that outlives it touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace rc

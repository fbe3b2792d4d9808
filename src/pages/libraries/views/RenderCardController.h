#pragma once

#include "core/CancellationToken.h"
#include "library/FCPLibraryCaches.h"
#include "model/FCPLibraryInfo.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>

class QThreadPool;

namespace rc {

class Clock;

inline size_t qHash(CacheType type, size_t seed = 0) noexcept { return ::qHash(int(type), seed); }

// Which confirmation of the render and cache card is open, or which types
// are being deleted.
struct DeleteState {
    enum class Kind { idle, confirmingSingle, confirmingGroup, confirmingAll, deleting };
    Kind kind = Kind::idle;
    CacheType type = CacheType::renderFiles; // confirmingSingle
    CacheGroup group = CacheGroup::renderCache; // confirmingGroup
    QSet<CacheType> deleting;                // deleting

    static DeleteState idle() { return {}; }
    static DeleteState confirmingSingle(CacheType type) { return {Kind::confirmingSingle, type, {}, {}}; }
    static DeleteState confirmingGroup(CacheGroup group) { return {Kind::confirmingGroup, {}, group, {}}; }
    static DeleteState confirmingAll() { return {Kind::confirmingAll, {}, {}, {}}; }
    static DeleteState deletingTypes(QSet<CacheType> types) { return {Kind::deleting, {}, {}, std::move(types)}; }
    bool operator==(const DeleteState &other) const;
};

// The card's decisions without widgets: the statistics it shows (the
// watcher's while it watches this library), the one-second highlights of a
// changed total or type, the confirmation state and the deletion, which runs
// on a worker so the window keeps drawing; `deleting` keeps two deletions
// from overlapping. GUI thread.
class RenderCardController : public QObject
{
    Q_OBJECT
public:
    using DeleteCache = std::function<std::expected<void, CacheDeletionError>(CacheType, const QString &)>;
    // Asks before deleting (title, message, destructive label) and hands
    // the answer on once the user gives it.
    using AskToDelete = std::function<void(const QString &title, const QString &message, const QString &destructive,
                                           std::function<void(bool confirmed)> answered)>;
    static constexpr std::chrono::milliseconds kHighlight{1000};

    RenderCardController(Clock &clock, DeleteCache deleteCache, QThreadPool *pool = nullptr,
                         QObject *parent = nullptr);

    // The card's own library and statistics, and the watcher's live ones.
    void setLibrary(std::optional<QString> libraryPath, FCPRenderStats stored);
    void setWatcherState(bool isWatching, std::optional<QString> watchedPath, FCPRenderStats live);
    const FCPRenderStats &effectiveStats() const { return m_effective; }
    const std::optional<QString> &libraryPath() const { return m_libraryPath; }

    bool highlightChange() const { return m_highlightChange; }
    const QSet<CacheType> &highlightedTypes() const { return m_highlightedTypes; }
    const DeleteState &deleteState() const { return m_state; }
    bool canDeleteAll() const;

    void requestDeleteAll();
    void requestDeleteGroup(CacheGroup group);
    void requestDeleteItem(CacheType type);
    void cancel();
    // The destructive button of the open confirmation.
    void confirm();

    static qint64 total(const FCPRenderStats &stats);
    static qint64 bytesOf(const FCPRenderStats &stats, CacheType type);

signals:
    void changed();
    // After every deletion run that reached the disk, with the library it
    // deleted from: a failure part way may have removed files already, so
    // that library's record is redone.
    void cacheDeleted(const QString &libraryPath);
    // A failed deletion: the type it stopped at and the system's reason.
    void deletionFailed(rc::CacheType type, const QString &reason);
    void deletionFinished();

private:
    void recompute();
    void startDeletion(QList<CacheType> types, QString failurePrefix);
    QCoro::Task<> clearHighlightLater(bool total);

    Clock &m_clock;
    DeleteCache m_deleteCache;
    QThreadPool *m_pool;
    std::optional<QString> m_libraryPath;
    FCPRenderStats m_stored;
    bool m_watching = false;
    std::optional<QString> m_watchedPath;
    FCPRenderStats m_live;
    std::optional<FCPRenderStats> m_effectiveShown; // none before the first
    FCPRenderStats m_effective;
    bool m_highlightChange = false;
    QSet<CacheType> m_highlightedTypes;
    DeleteState m_state;
};

} // namespace rc

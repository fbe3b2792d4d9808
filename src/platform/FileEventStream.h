#pragma once

#include <QFlags>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace rc::platform {

// One change the stream saw. Within a batch each path appears once, with the
// flags of all its changes in that window combined.
struct FileEvent {
    enum class Flag : quint32 {
        created = 0x1,
        removed = 0x2,
        modified = 0x4,
        renamed = 0x8,
        attributesChanged = 0x10,
        isDirectory = 0x20,
        // The kernel dropped events: anything below this path may have changed.
        mustScanSubdirs = 0x40,
        // A watched root itself was removed or moved away.
        rootChanged = 0x80,
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    QString path;
    Flags flags;
};

// A recursive watch of a few roots (folders or files) on inotify, standing in
// for a file-system event stream: one watch per folder below each root,
// folders that appear later are watched (and their contents reported as
// created, since they may have filled before the watch was placed), and a
// queue overflow is reported as "everything below each root changed".
//
// Events are gathered for `latency` after the first one of a window and then
// delivered together on the thread that owns the stream. Paths are reported
// in the lexical form of the roots given (never canonicalized), so a root
// under a linked volumes folder keeps its name.
//
// A root that does not exist yet is awaited in its parent folder (when that
// exists) and watched from the moment it appears.
class FileEventStream : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultLatency{300};

    explicit FileEventStream(QStringList roots, std::chrono::milliseconds latency = kDefaultLatency,
                             QObject *parent = nullptr);
    ~FileEventStream() override;
    Q_DISABLE_COPY(FileEventStream)

    // Opens the inotify instance and places the watches off this thread;
    // `ready` follows once they are in place. False when inotify cannot be
    // used (nothing is delivered then). Starting a running stream does nothing.
    bool start();
    // Ends delivery at once; a batch still gathering is dropped.
    void stop();

    bool isRunning() const { return m_state != nullptr; }
    bool isReady() const { return m_ready; }
    const QStringList &roots() const { return m_roots; }
    std::chrono::milliseconds latency() const { return m_latency; }
    // Folders (and file roots) being watched now.
    int watchCount() const;

signals:
    void ready();
    void eventsArrived(const QList<rc::platform::FileEvent> &events);

private:
    struct State;

    void readEvents();
    void record(const QString &path, FileEvent::Flags flags);
    void deliver();

    QStringList m_roots;
    std::chrono::milliseconds m_latency;
    std::shared_ptr<State> m_state;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_window;
    QList<FileEvent> m_batch;
    QHash<QString, qsizetype> m_batchIndex;
    bool m_ready = false;
};

} // namespace rc::platform

Q_DECLARE_OPERATORS_FOR_FLAGS(rc::platform::FileEvent::Flags)
Q_DECLARE_METATYPE(rc::platform::FileEvent)

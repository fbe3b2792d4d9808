#include "appservices/UserDefaults.h"

#include "core/JsonCoding.h"
#include "core/Log.h"
#include "core/OriginalFileKeeper.h"
#include "core/StoreFile.h"
#include "platform/AtomicFile.h"
#include "platform/EntryRemoval.h"
#include "platform/FirstFrameGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

namespace rc {
namespace {

constexpr auto kTag = "Preferences";

std::optional<QVariantMap> decodeDomain(const QByteArray &bytes)
{
    QVariantMap map;
    if (bytes.trimmed().isEmpty())
        return map;
    const auto root = json::sharedJSONDecoder().parse(bytes);
    if (!root || !root->isObject())
        return std::nullopt;
    const QJsonObject object = root->toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return map;
}

std::expected<QByteArray, QString> encodeDomain(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QJsonValue value = QJsonValue::fromVariant(it.value());
        // A number that is not finite has no JSON form; left out, it reads as
        // its default, and the rest of the domain is still written.
        if (value.isDouble() && !std::isfinite(value.toDouble()))
            continue;
        object.insert(it.key(), value);
    }
    auto bytes = json::sharedJSONEncoder().encodeJson(object);
    if (!bytes)
        return std::unexpected(QStringLiteral("the preferences could not be encoded"));
    return *bytes;
}

} // namespace

struct UserDefaults::Domain {
    explicit Domain(QString filePath) : path(std::move(filePath)), keeper(path, QString::fromLatin1(kTag)) {}
    ~Domain()
    {
        QObject::disconnect(quitConnection);
        QMutexLocker lock(&mutex);
        writeLocked();
    }

    void load()
    {
        // Leftovers of a write this program was killed in; nobody else
        // names files so. Listing the folder is disk work: it goes to a
        // worker, after the first frame. It never takes a temporary of this
        // process, so the writes made meanwhile are safe from it.
        platform::FirstFrameGate::afterFirstFrame(
            [folder = QFileInfo(path).absolutePath(), name = QFileInfo(path).fileName()] {
                QThreadPool::globalInstance()->start([folder, name] { platform::removeStaleTemporaries(folder, name); });
            });
        const auto content = readStoreFile(path);
        if (!content) {
            logLine(QStringLiteral("⚠️ [%1] 설정 파일을 읽을 수 없음, 기본값으로 시작: %2 (%3)")
                        .arg(QString::fromLatin1(kTag), path, content.error()));
            keeper.fileWasUnreadable();
            return;
        }
        if (!content->exists)
            return;
        auto decoded = decodeDomain(content->bytes);
        if (!decoded) {
            logLine(QStringLiteral("⚠️ [%1] 설정 파일을 해석할 수 없음, 기본값으로 시작: %2")
                        .arg(QString::fromLatin1(kTag), path));
            keeper.fileWasUnreadable();
            return;
        }
        values = std::move(*decoded);
    }

    // Called with the lock held.
    bool writeLocked()
    {
        if (!dirty || erased)
            return true;
        const auto failed = [this](const QString &why) {
            logLine(QStringLiteral("❌ [%1] 설정 저장 실패: %2").arg(QString::fromLatin1(kTag), why));
            return false;
        };
        auto bytes = encodeDomain(values);
        if (!bytes)
            return failed(bytes.error());
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (auto kept = keeper.keepBeforeReplacing(); !kept)
            return failed(kept.error());
        if (auto written = writeFileAtomically(path, *bytes); !written)
            return failed(written.error());
        dirty = false;
        return true;
    }

    void changed(const std::shared_ptr<Domain> &self)
    {
        dirty = true;
        if (writeQueued)
            return;
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return; // written at sync() or when the last object goes
        writeQueued = true;
        // Not before the first frame: a first start marks its migrations
        // done, and that write (and its fsyncs) ran on the GUI thread before
        // the first paint. sync() and the quit still write at once.
        platform::FirstFrameGate::afterFirstFrame([application, weak = std::weak_ptr<Domain>(self)] {
            QMetaObject::invokeMethod(
                application,
                [weak] {
                    if (const auto domain = weak.lock()) {
                        QMutexLocker lock(&domain->mutex);
                        domain->writeQueued = false;
                        domain->writeLocked();
                    }
                },
                Qt::QueuedConnection);
        });
    }

    // One domain per path while any object holds it, as QSettings shares its
    // files: two objects on one path never write over each other's values.
    static QMutex &registryLock()
    {
        static QMutex lock;
        return lock;
    }
    static QHash<QString, std::weak_ptr<Domain>> &registry()
    {
        static QHash<QString, std::weak_ptr<Domain>> domains;
        return domains;
    }

    mutable QMutex mutex;
    const QString path;
    OriginalFileKeeper keeper;
    QVariantMap values;
    bool dirty = false;
    bool writeQueued = false;
    bool erased = false;
    QMetaObject::Connection quitConnection;
};

UserDefaults::UserDefaults(const QString &path)
{
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QMutexLocker lock(&Domain::registryLock());
    if (auto existing = Domain::registry().value(key).lock()) {
        m_domain = std::move(existing);
        return;
    }
    // Made first, so that it is still there when a static domain writes on
    // its way out.
    (void)json::sharedJSONEncoder();
    m_domain = std::make_shared<Domain>(key);
    m_domain->load();
    Domain::registry().insert(key, m_domain);
    // What changes during the last pass of the event loop is written while
    // the application is still whole.
    if (QCoreApplication *application = QCoreApplication::instance())
        m_domain->quitConnection = QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         [weak = std::weak_ptr<Domain>(m_domain)] {
                             if (const auto domain = weak.lock()) {
                                 QMutexLocker lock(&domain->mutex);
                                 domain->writeLocked();
                             }
                         });
}

UserDefaults::~UserDefaults()
{
    QMutexLocker lock(&Domain::registryLock());
    // The last holder writes what is pending as the domain goes.
    if (m_domain.use_count() == 1)
        Domain::registry().remove(m_domain->path);
    m_domain.reset();
}

QVariant UserDefaults::value(const QString &key, const QVariant &fallback) const
{
    QMutexLocker lock(&m_domain->mutex);
    return m_domain->values.value(key, fallback);
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_domain->mutex);
    return m_domain->values.contains(key);
}

// A value whose written form is the one the domain holds leaves the file as
// it is: each start sets the interface language list again, which rewrote
// the file and synced it and its folder on the GUI thread before the first
// paint, to the same bytes.
void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_domain->mutex);
    const auto held = m_domain->values.constFind(key);
    const bool same = held != m_domain->values.constEnd() && QJsonValue::fromVariant(*held) == QJsonValue::fromVariant(value);
    m_domain->values.insert(key, value);
    if (!same)
        m_domain->changed(m_domain);
}

void UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_domain->mutex);
    if (m_domain->values.remove(key))
        m_domain->changed(m_domain);
}

void UserDefaults::clear()
{
    QMutexLocker lock(&m_domain->mutex);
    m_domain->values.clear();
    m_domain->changed(m_domain);
}

bool UserDefaults::sync()
{
    QMutexLocker lock(&m_domain->mutex);
    return m_domain->writeLocked();
}

void UserDefaults::eraseForFactoryReset()
{
    QMutexLocker lock(&m_domain->mutex);
    m_domain->values.clear();
    m_domain->erased = true;
    m_domain->keeper.forget();
    const QFileInfo file(m_domain->path);
    QDir folder(file.absolutePath());
    const QStringList copies =
        folder.entryList({file.fileName() + QStringLiteral(".unreadable-*"), file.fileName() + QStringLiteral(".tmp-*")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : copies)
        (void)platform::removeEntry(folder.filePath(name));
    if (const auto removed = platform::removeEntry(m_domain->path); !removed)
        logLine(QStringLiteral("❌ [%1] 설정 파일 삭제 실패: %2 (%3)")
                    .arg(QString::fromLatin1(kTag), removed.error().path, qt_error_string(removed.error().code)));
}

} // namespace rc

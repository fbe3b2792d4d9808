#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>

#include <functional>

namespace rc {

// The icon of a file by its path, answered from memory on the GUI thread.
// Three caches keyed by the lower-cased extension (the part after the last
// dot of the last component, empty when there is none), never pruned:
// content-type icons; icons of the package extensions ("fcpbundle", "app",
// "bundle") whose item existed; and content-type icons of package
// extensions whose item did not. The existence test of a package path runs
// on a worker, one at a time per extension; until it answers the caller gets
// the type icon, and iconsChanged() asks the rows to repaint. A package
// extension whose path was missing is tested again on a later call, until an
// existing item has filled its entry. Without an icon theme (offscreen
// tests, a bare X server) the type icons are the bundled symbols. The views
// are given the one they draw with; the process's is shared().
class FileIcons final : public QObject
{
    Q_OBJECT

public:
    using ExistenceProbe = std::function<bool(const QString &path)>;

    explicit FileIcons(ExistenceProbe probe = {}, QObject *parent = nullptr);
    static FileIcons &shared();

    QIcon icon(const QString &path);

    static QString cacheKey(const QString &path);
    static bool isPackageExtension(const QString &extension);

    // For tests and benchmarks.
    int typeCacheSize() const { return int(m_typeCache.size()); }
    int packageCacheSize() const { return int(m_packageCache.size()); }
    int missingPackageCacheSize() const { return int(m_missingPackageCache.size()); }
    bool isProbing(const QString &extension) const { return m_probing.contains(extension); }

signals:
    void iconsChanged();

private:
    QIcon typeIcon(const QString &extension, QHash<QString, QIcon> &cache);
    void probe(const QString &extension, const QString &path);

    ExistenceProbe m_probe;
    QHash<QString, QIcon> m_typeCache;
    QHash<QString, QIcon> m_packageCache;
    QHash<QString, QIcon> m_missingPackageCache;
    QSet<QString> m_probing;
};

} // namespace rc

#pragma once

#include <QString>
#include <QTemporaryDir>

namespace rc::test {

// Everything a test may write lives under one temporary folder: the storage
// folder (XDG_DATA_HOME), the preferences (XDG_CONFIG_HOME), HOME itself and
// the volumes folder (REELCASK_VOLUMES_DIR). Nothing reaches the real home
// folder or /Volumes. Create one before any service is touched.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString root() const { return m_dir.path(); }
    QString dataHome() const;     // XDG_DATA_HOME
    QString storageFolder() const; // dataHome()/com.Quillmoor.reelcask
    QString configHome() const;   // XDG_CONFIG_HOME
    QString volumesFolder() const; // REELCASK_VOLUMES_DIR

    // Makes <volumes folder>/name, the way a mounted drive appears.
    QString makeVolume(const QString &name) const;
    // Writes a file of `size` bytes (a repeating pattern), creating its folders.
    static QString writeFile(const QString &path, qint64 size, char fill = 'x');

private:
    QTemporaryDir m_dir;
    QByteArray m_savedHome;
};

// Forgets every cached volume name, locality and volume key, the way the
// process's own writers do: through the path-cache queue, applied at once.
void clearPathCachesNow();

} // namespace rc::test

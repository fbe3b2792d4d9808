#pragma once

// The set-up that the tests of the per-file stores (file analysis and
// duplicate files) share: the volumes their files lie on, the members every
// record has, a file from before volume keys, and the rows of the scenarios
// both stores go through.

#include "PerFileStoreTesting.h"
#include "core/VolumePaths.h"
#include "storage/StorageFacade.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QtTest>

#include <functional>

namespace rc::test {

inline QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

// Files on the volumes of PerFileStoreEnvironment.
inline const QString kClipA = QStringLiteral("/Volumes/Media/Clips/a.mov");
inline const QString kOther = QStringLiteral("/Volumes/Other/d.mov");
inline const QString kNameless = QStringLiteral("/Volumes/Gone/e.mov"); // a volume whose name cannot be read

// One test's storage folder and volumes: "Media" and "Other" are known, the
// name of "Gone" cannot be read. Made in init(), dropped in cleanup().
class PerFileStoreEnvironment
{
public:
    PerFileStoreEnvironment()
    {
        m_volumes.setVolume(QStringLiteral("/Volumes/Media"), QStringLiteral("Media"));
        m_volumes.setVolume(QStringLiteral("/Volumes/Other"), QStringLiteral("Other"));
        m_volumes.setVolumeName(QStringLiteral("/Volumes/Gone"), std::nullopt);
        m_volumes.install();
        test::clearPathCachesNow();
        resetGlobalFactoryResetFlagForTesting();
    }
    ~PerFileStoreEnvironment()
    {
        makeStorageWritableAgain(m_env.storageFolder());
        m_volumes.uninstall();
        test::clearPathCachesNow();
        resetGlobalFactoryResetFlagForTesting();
    }
    PerFileStoreEnvironment(const PerFileStoreEnvironment &) = delete;
    PerFileStoreEnvironment &operator=(const PerFileStoreEnvironment &) = delete;

    QString storageFolder() const { return m_env.storageFolder(); }

private:
    TestEnvironment m_env; // outlives the volumes: their caches are cleared first
    FakeVolumeInfo m_volumes;
};

// The members every per-file record has; the test adds the store's result.
inline QJsonObject fileRecordJson(qint64 version, const QString &filePath, const char *modified, const char *stored)
{
    QJsonObject o;
    o.insert(QStringLiteral("version"), version);
    o.insert(QStringLiteral("filePath"), filePath);
    o.insert(QStringLiteral("fileModificationDate"), QString::fromLatin1(modified));
    o.insert(QStringLiteral("storedAt"), QString::fromLatin1(stored));
    return o;
}

using RecordJsonFn = std::function<QJsonObject(qint64 version, const QString &filePath)>;

// A file written before volume keys: version 1 records of kClipA under its
// path and under `oldKey` and of kNameless, and a version 2 record of kOther
// under its path.
inline QJsonObject legacyStoreFile(const RecordJsonFn &record, const QString &oldKey)
{
    return {{kClipA, record(1, kClipA)},
            {oldKey, record(1, kClipA)},
            {kNameless, record(1, kNameless)},
            {kOther, record(2, kOther)}};
}

inline void addUnwritableRows()
{
    QTest::addColumn<UnwritableBy>("how");
    QTest::newRow("read-only folder") << UnwritableBy::readOnlyFolder;
    QTest::newRow("file in place of the folder") << UnwritableBy::fileInPlaceOfFolder;
}

// Rows of the two ways a factory reset stops a store's writes.
inline void addFactoryResetRows()
{
    QTest::addColumn<bool>("storeReset"); // else only the process-wide flag
    QTest::newRow("the store's own reset") << true;
    QTest::newRow("the process-wide flag") << false;
}

} // namespace rc::test

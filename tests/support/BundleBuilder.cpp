#include "support/BundleBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace rc::test {

BundleBuilder::BundleBuilder(const QString &parentFolder, const QString &bundleName)
    : m_path(QDir::cleanPath(parentFolder + QLatin1Char('/') + bundleName))
{
    if (!QDir().mkpath(m_path))
        fail(QStringLiteral("cannot create the bundle ") + m_path);
}

QString BundleBuilder::pathOf(const QString &relativePath) const
{
    return m_path + QLatin1Char('/') + relativePath;
}

void BundleBuilder::fail(const QString &what)
{
    if (m_error.isEmpty())
        m_error = what;
}

bool BundleBuilder::makeParent(const QString &absolutePath)
{
    const QString parent = QFileInfo(absolutePath).path();
    if (QDir().mkpath(parent))
        return true;
    fail(QStringLiteral("cannot create the folder ") + parent);
    return false;
}

BundleBuilder &BundleBuilder::event(const QString &name)
{
    return event(name, QByteArrayLiteral("event database placeholder"));
}

BundleBuilder &BundleBuilder::event(const QString &name, const QByteArray &databaseBytes)
{
    return file(name + QStringLiteral("/CurrentVersion.fcpevent"), databaseBytes);
}

BundleBuilder &BundleBuilder::eventWithDatabaseFile(const QString &name, const QString &databaseFile)
{
    const QString target = pathOf(name + QStringLiteral("/CurrentVersion.fcpevent"));
    if (!makeParent(target))
        return *this;
    QFile::remove(target);
    if (!QFile::copy(databaseFile, target))
        fail(QStringLiteral("cannot copy ") + databaseFile + QStringLiteral(" to ") + target);
    return *this;
}

BundleBuilder &BundleBuilder::file(const QString &relativePath, qint64 size)
{
    // A repeating pattern rather than zeros, so that no file system stores
    // the fixture sparsely and sizes read back as written.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return file(relativePath, bytes);
}

BundleBuilder &BundleBuilder::file(const QString &relativePath, const QByteArray &bytes)
{
    const QString target = pathOf(relativePath);
    if (!makeParent(target))
        return *this;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + target + QStringLiteral(": ") + out.errorString());
    return *this;
}

BundleBuilder &BundleBuilder::folder(const QString &relativePath)
{
    if (!QDir().mkpath(pathOf(relativePath)))
        fail(QStringLiteral("cannot create the folder ") + pathOf(relativePath));
    return *this;
}

BundleBuilder &BundleBuilder::link(const QString &relativePath, const QString &destination)
{
    const QString target = pathOf(relativePath);
    if (!makeParent(target))
        return *this;
    // QFile::link would make a relative destination absolute; the fixture
    // must store it exactly as the editor would have.
    const QByteArray from = QFile::encodeName(destination);
    const QByteArray at = QFile::encodeName(target);
    if (::symlink(from.constData(), at.constData()) != 0)
        fail(QStringLiteral("cannot create the link ") + target);
    return *this;
}

BundleBuilder &BundleBuilder::original(const QString &event, const QString &name, qint64 size)
{
    return file(event + QStringLiteral("/Original Media/") + name, size);
}

BundleBuilder &BundleBuilder::originalLink(const QString &event, const QString &name, const QString &destination)
{
    return link(event + QStringLiteral("/Original Media/") + name, destination);
}

BundleBuilder &BundleBuilder::renderFile(const QString &event, const QString &name, qint64 size)
{
    return file(event + QStringLiteral("/Render Files/") + name, size);
}

BundleBuilder &BundleBuilder::optimizedFile(const QString &event, const QString &name, qint64 size)
{
    return file(event + QStringLiteral("/Transcoded Media/") + name, size);
}

BundleBuilder &BundleBuilder::proxyFile(const QString &event, const QString &name, qint64 size)
{
    return file(event + QStringLiteral("/Transcoded Media/Proxy Media/") + name, size);
}

BundleBuilder &BundleBuilder::eventProxyFile(const QString &event, const QString &name, qint64 size)
{
    return file(event + QStringLiteral("/Proxy Media/") + name, size);
}

BundleBuilder &BundleBuilder::analysisFile(const QString &event, const QString &name, qint64 size)
{
    return file(event + QStringLiteral("/Analysis Files/") + name, size);
}

BundleBuilder &BundleBuilder::project(const QString &event, const QString &name)
{
    return folder(event + QLatin1Char('/') + name);
}

BundleBuilder &BundleBuilder::settingsPlist(const QByteArray &bytes)
{
    return file(QStringLiteral("Settings.plist"), bytes);
}

} // namespace rc::test

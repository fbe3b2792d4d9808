#include "analysis/MatchRules.h"

#include "core/StandardizedPath.h"
#include "core/UnicodeText.h"
#include "core/UsageKeys.h"
#include "core/VolumePaths.h"
#include "model/FileSizeFormat.h"

#include "platform/VolumeInfo.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace rc {
namespace {

// A path QDir::cleanPath would leave as it is: no empty, "." or ".." piece and
// no trailing "/". Most paths are; testing is cheaper than cleaning.
bool isLexicallyClean(const QString &path)
{
    if (path.isEmpty() || path.front() != u'/')
        return false;
    if (path.size() > 1 && path.back() == u'/')
        return false;
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (path[i] != u'/')
            continue;
        const qsizetype next = i + 1;
        if (next < n && path[next] == u'/')
            return false;
        if (next < n && path[next] == u'.') {
            const qsizetype after = next + 1;
            if (after == n || path[after] == u'/')
                return false;
            if (path[after] == u'.' && (after + 1 == n || path[after + 1] == u'/'))
                return false;
        }
    }
    return true;
}

} // namespace

QString reuseKey(const QString &fileName, qint64 sizeBytes)
{
    return usageNameSizeKey(fileName, sizeBytes);
}

QString libraryDisplayName(const QString &libraryPath)
{
    QString name = libraryPath;
    while (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

std::optional<QDateTime> fileModificationDate(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    const QDateTime date = info.isSymLink() ? info.fileTime(QFileDevice::FileModificationTime)
                                            : info.lastModified();
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<qint64> fileSize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    return info.size();
}

bool isInsideBundlePath(const QString &path)
{
    return path.contains(QStringLiteral(".fcpbundle/"));
}

VolumeKeyResolver::VolumeKeyResolver() : m_volumesPrefix(platform::volumeInfo().volumesFolder() + u'/') {}

QUuid newMatchId()
{
    // One generator per thread, seeded from the system's once: the global
    // one takes a lock for every draw.
    static thread_local QRandomGenerator64 generator(QRandomGenerator::system()->generate());
    quint64 bits[2] = {generator.generate(), generator.generate()};
    QByteArray bytes(reinterpret_cast<const char *>(bits), 16);
    bytes[6] = char((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = char((bytes[8] & 0x3f) | 0x80); // variant 1
    return QUuid::fromRfc4122(bytes);
}

std::optional<QString> VolumeKeyResolver::key(const QString &path)
{
    const QString standard = isLexicallyClean(path) ? path : standardizedPath(path);
    if (standard == QStringLiteral("/"))
        return std::nullopt;
    // The path is clean already: the root rule on the text itself, without
    // the second cleaning volumeRootURL would do, and the volumes folder
    // asked once rather than for every path.
    QString root;
    if (standard.startsWith(m_volumesPrefix) && standard.size() > m_volumesPrefix.size()) {
        const qsizetype end = standard.indexOf(u'/', m_volumesPrefix.size());
        root = end < 0 ? standard : standard.left(end);
    } else {
        root = volumeRootPath(standard);
    }
    auto it = m_nameByRoot.find(root);
    if (it == m_nameByRoot.end())
        it = m_nameByRoot.insert(root, cachedVolumeName(root));
    if (!*it)
        return std::nullopt;
    // volumeRelativePath on texts that are clean already.
    QStringView rest = QStringView(standard);
    if (rest.startsWith(root)) {
        rest = rest.sliced(root.size());
        if (rest.startsWith(u'/'))
            rest = rest.sliced(1);
        else if (rest.isEmpty())
            rest = u"/";
    }
    QString key;
    key.reserve((*it)->size() + 1 + rest.size());
    key.append(**it).append(u':').append(rest);
    return canonicalText(key); // as makeVolumeKey gives it
}

bool sameSecond(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() && b.isValid() && a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
}

} // namespace rc

#include "fileops/JournalPlaces.h"

#include "core/PathComponents.h"
#include "core/StandardizedPath.h"
#include "platform/PathContainment.h"

#include <QFile>

#include <cstdlib>

namespace rc {
namespace {

QStringList standardized(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        if (!path.isEmpty() && path.startsWith(u'/') && path != u"/")
            out.append(standardizedPath(path));
    out.removeDuplicates();
    return out;
}

// Where an existing folder really is (every link on its way followed);
// empty when it cannot be resolved.
QString realFolder(const QString &path)
{
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString real = QFile::decodeName(resolved);
    std::free(resolved);
    return real;
}

} // namespace

JournalPlaces::JournalPlaces(QStringList libraries, QStringList folders, bool complete)
    : m_libraries(standardized(libraries)), m_folders(standardized(folders)), m_complete(complete)
{
}

QString JournalPlaces::realPlace(const QString &place) const
{
    const auto known = m_realPlaces.constFind(place);
    if (known != m_realPlaces.cend())
        return *known;
    const QString real = realFolder(place);
    m_realPlaces.insert(place, real);
    return real;
}

bool JournalPlaces::inside(const QString &path, const QStringList &places) const
{
    if (path.isEmpty() || !path.startsWith(u'/'))
        return false;
    const QString clean = standardizedPath(path);
    for (const QString &place : places) {
        if (!platform::isSameOrInside(clean, place) || clean == place)
            continue;
        const QString real = realPlace(place);
        if (real.isEmpty())
            return true; // its drive is away: judged by the text until it is back
        // The nearest folder on the way that exists, resolved: it must still
        // be the place or inside it.
        for (QString folder = parentFolderPath(clean);; folder = parentFolderPath(folder)) {
            const QString resolved = realFolder(folder);
            if (!resolved.isEmpty()) {
                if (platform::isSameOrInside(resolved, real))
                    return true;
                break;
            }
            if (folder == place || folder.size() <= place.size())
                return true;
        }
    }
    return false;
}

bool JournalPlaces::inLibrary(const QString &path) const { return inside(path, m_libraries); }

bool JournalPlaces::inAnyPlace(const QString &path) const
{
    return inside(path, m_libraries) || inside(path, m_folders);
}

} // namespace rc

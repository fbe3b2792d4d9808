#include "ui/FileIcons.h"

#include "ui/LibraryGlyph.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QtConcurrent>

namespace rc {
namespace {

const QString kLibraryExtension = QStringLiteral("fcpbundle");

QIcon bundledTypeIcon(const QMimeType &mime)
{
    const QString name = mime.name();
    QString symbol = QStringLiteral("doc.fill");
    if (name.startsWith(QLatin1String("video/")))
        symbol = QStringLiteral("film.stack.fill");
    else if (name.startsWith(QLatin1String("audio/")))
        symbol = QStringLiteral("waveform");
    else if (name.startsWith(QLatin1String("image/")))
        symbol = QStringLiteral("photo.fill");
    else if (name == QLatin1String("inode/directory"))
        symbol = QStringLiteral("folder.fill");
    QIcon icon;
    for (int side : {16, 32, 64})
        icon.addPixmap(symbols::pixmap(symbol, side, shellcolors::secondaryText()));
    return icon;
}

QIcon libraryIcon()
{
    QIcon icon;
    for (int side : {16, 32, 64})
        icon.addPixmap(libraryGlyphPixmap(side, shellcolors::grey(0.85)));
    return icon;
}

} // namespace

FileIcons::FileIcons(ExistenceProbe probe, QObject *parent)
    : QObject(parent),
      m_probe(probe ? std::move(probe) : ExistenceProbe([](const QString &path) { return QFileInfo::exists(path); }))
{
}

FileIcons &FileIcons::shared()
{
    static FileIcons icons;
    return icons;
}

QString FileIcons::cacheKey(const QString &path)
{
    const QString name = path.section(u'/', -1, -1, QString::SectionSkipEmpty);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool FileIcons::isPackageExtension(const QString &extension)
{
    return extension == kLibraryExtension || extension == QLatin1String("app") || extension == QLatin1String("bundle");
}

QIcon FileIcons::icon(const QString &path)
{
    const QString extension = cacheKey(path);
    if (!isPackageExtension(extension))
        return typeIcon(extension, m_typeCache);
    if (const auto it = m_packageCache.constFind(extension); it != m_packageCache.constEnd())
        return *it;
    if (!m_probing.contains(extension))
        probe(extension, path);
    return typeIcon(extension, m_missingPackageCache);
}

QIcon FileIcons::typeIcon(const QString &extension, QHash<QString, QIcon> &cache)
{
    if (const auto it = cache.constFind(extension); it != cache.constEnd())
        return *it;
    static const QMimeDatabase database;
    // By the name alone: nothing is read from the disk.
    const QMimeType mime = extension.isEmpty()
                               ? database.mimeTypeForName(QStringLiteral("application/octet-stream"))
                               : database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    QIcon icon;
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor")) {
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("application-octet-stream"));
    }
    if (icon.isNull())
        icon = bundledTypeIcon(mime);
    return *cache.insert(extension, icon);
}

void FileIcons::probe(const QString &extension, const QString &path)
{
    m_probing.insert(extension);
    QPointer<FileIcons> self(this);
    const ExistenceProbe probe = m_probe;
    QFuture<bool> future = QtConcurrent::run([probe, path] { return probe(path); });
    future.then(this, [self, extension](bool exists) {
        if (!self)
            return;
        self->m_probing.remove(extension);
        if (!exists)
            return; // nothing changed on screen; a later call tests again
        QIcon icon;
        if (extension == kLibraryExtension) {
            // No theme has the editor's library icon: ours.
            icon = libraryIcon();
        } else {
            icon = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
        }
        self->m_packageCache.insert(extension, icon);
        emit self->iconsChanged();
    });
}

} // namespace rc

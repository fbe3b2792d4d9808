#pragma once

// Three library bundles sharing one clip on a media volume, with their
// stored records. "Mover" (the library an operation works on) and "Third"
// link to the clip absolutely; "Second" reaches it by the spelling asked:
//
//   absolute      <volume>/Clips/<clip>
//   relative      ../../../../<…>/Clips/<clip>, counted from the link's folder
//   linkedFolder  <volume>/Linked/<clip>, "Linked" a link to "Clips"
//   decomposed    the clip's name is decomposed (NFD) on disk and composed
//                 (NFC) in Second's link, as a Mac editor writes it
//
// Header only: the test that includes it links the stores.

#include "storage/StoredLibraryData.h"
#include "support/BundleBuilder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

namespace rc::test {

class SharedMediaLibraries
{
public:
    enum class Spelling { absolute, relative, linkedFolder, decomposed };

    struct Library {
        QString name, path;
        FCPMediaFile link; // its link to the clip
        StoredLibraryData record;
    };

    SharedMediaLibraries(const QString &librariesFolder, const QString &mediaVolume, Spelling spelling)
    {
        clips = mediaVolume + QStringLiteral("/Clips");
        const QString composed = QStringLiteral("Caf\u00e9.mov");
        name = spelling == Spelling::decomposed ? composed.normalized(QString::NormalizationForm_D)
                                                : QStringLiteral("clip.mov");
        clip = clips + u'/' + name;
        write(clip, content());
        if (spelling == Spelling::linkedFolder)
            QFile::link(clips, mediaVolume + QStringLiteral("/Linked"));
        const QString absolute = clip;
        libraries.append(make(librariesFolder, QStringLiteral("Mover"), [absolute](const QString &) { return absolute; }));
        libraries.append(make(librariesFolder, QStringLiteral("Second"), [=, this](const QString &linkPath) {
            switch (spelling) {
            case Spelling::absolute:
                return absolute;
            case Spelling::relative:
                return QDir(QFileInfo(linkPath).absolutePath()).relativeFilePath(absolute);
            case Spelling::linkedFolder:
                return mediaVolume + QStringLiteral("/Linked/") + name;
            case Spelling::decomposed:
                return clips + u'/' + composed;
            }
            return absolute;
        }));
        libraries.append(make(librariesFolder, QStringLiteral("Third"), [absolute](const QString &) { return absolute; }));
    }

    const Library &mover() const { return libraries[0]; }
    const Library &second() const { return libraries[1]; }
    const Library &third() const { return libraries[2]; }
    // The libraries other than the one operations work on.
    QList<Library> others() const { return libraries.mid(1); }

    static QByteArray content() { return QByteArray("shared frames ").repeated(3000); }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QString clips; // the folder holding the clip
    QString name;  // the clip's name as on disk
    QString clip;  // its path as on disk
    QList<Library> libraries;

private:
    template<typename Spell>
    Library make(const QString &parent, const QString &libraryName, Spell spell)
    {
        BundleBuilder bundle(parent, libraryName + QStringLiteral(".fcpbundle"));
        bundle.event(QStringLiteral("Day"));
        Library library;
        library.name = libraryName;
        library.path = bundle.path();
        const QString linkPath = bundle.pathOf(QStringLiteral("Day/Original Media/") + name);
        const QString target = spell(linkPath);
        bundle.originalLink(QStringLiteral("Day"), name, target);
        library.link.id = QUuid::createUuid();
        library.link.url = linkPath;
        library.link.name = name;
        library.link.sizeBytes = content().size();
        library.link.isSymlink = true;
        library.link.symlinkTarget = target;
        library.record.info.id = QUuid::createUuid();
        library.record.info.url = library.path;
        library.record.info.name = libraryName;
        library.record.libraryModificationDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        library.record.storedAt = QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC);
        library.record.originalFiles = QList<FCPMediaFile>();
        library.record.symbolicLinkFiles = QList<FCPMediaFile>{library.link};
        library.record.validSymlinkCount = 1;
        return library;
    }
};

} // namespace rc::test

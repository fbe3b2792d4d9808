#pragma once

// Media on one fake volume ("A") that three library bundles reach through
// their "Original Media" links, absolute and relative, with the libraries'
// stored records; a second volume ("B") to move the media to.
//
//   Lib1: clip1 (absolute), clip2 (absolute), solo (absolute, no other library)
//   Lib2: clip1 (relative), clip3 (absolute)
//   Lib3: clip2 (relative)

#include "platform/EntryIdentity.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/BundleBuilder.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace rc::test {

class LinkedLibrariesFixture
{
public:
    struct Library {
        QString path;
        StoredLibraryData record;
    };

    explicit LinkedLibrariesFixture(const TestEnvironment &env)
    {
        volumeA = env.makeVolume(QStringLiteral("A"));
        volumeB = env.makeVolume(QStringLiteral("B"));
        media = volumeA + QStringLiteral("/Media");
        destination = volumeB + QStringLiteral("/Dest");
        QDir().mkpath(media);
        QDir().mkpath(destination);
        for (const QString &name : names())
            write(media + u'/' + name, contentOf(name));
        const QString libraries = env.root() + QStringLiteral("/Libraries");
        addLibrary(libraries, QStringLiteral("Lib1"), {{QStringLiteral("clip1.mov"), false},
                                                        {QStringLiteral("clip2.mov"), false},
                                                        {QStringLiteral("solo.mov"), false}});
        addLibrary(libraries, QStringLiteral("Lib2"), {{QStringLiteral("clip1.mov"), true},
                                                        {QStringLiteral("clip3.mov"), false}});
        addLibrary(libraries, QStringLiteral("Lib3"), {{QStringLiteral("clip2.mov"), true}});
    }

    static QStringList names()
    {
        return {QStringLiteral("clip1.mov"), QStringLiteral("clip2.mov"), QStringLiteral("clip3.mov"),
                QStringLiteral("solo.mov")};
    }
    static QByteArray contentOf(const QString &name) { return (name + QStringLiteral(" frames ")).toUtf8().repeated(2000); }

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

    FCPLibraryStorageManager::Records records() const
    {
        FCPLibraryStorageManager::Records out;
        for (const Library &library : libraries)
            out.insert(library.path, library.record);
        return out;
    }
    const Library &library(const QString &name) const
    {
        for (const Library &library : libraries)
            if (QFileInfo(library.path).completeBaseName() == name)
                return library;
        return libraries.first();
    }
    // The link of `library` to the media file `name`.
    FCPMediaFile link(const QString &libraryName, const QString &name) const
    {
        for (const FCPMediaFile &file : *library(libraryName).record.symbolicLinkFiles)
            if (file.name == name)
                return file;
        return {};
    }

    // Where the bytes of `name` are whole: its old place, the destination,
    // or `also` (an embedded copy).
    bool bytesSomewhere(const QString &name, const QStringList &also = {}) const
    {
        QStringList places{media + u'/' + name, destination + u'/' + name};
        places += also;
        for (const QString &place : places)
            if (read(place) == contentOf(name))
                return true;
        return false;
    }

    QString volumeA, volumeB, media, destination;
    QList<Library> libraries;

private:
    void addLibrary(const QString &parent, const QString &name, const QList<QPair<QString, bool>> &links)
    {
        BundleBuilder bundle(parent, name + QStringLiteral(".fcpbundle"));
        bundle.event(QStringLiteral("Day"));
        Library library;
        library.path = bundle.path();
        library.record.info.url = bundle.path();
        library.record.info.name = name;
        library.record.libraryModificationDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
        library.record.storedAt = QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC);
        QList<FCPMediaFile> files;
        for (const auto &[file, relative] : links) {
            const QString linkPath = bundle.pathOf(QStringLiteral("Day/Original Media/") + file);
            const QString target = relative ? QDir(QFileInfo(linkPath).absolutePath()).relativeFilePath(media + u'/' + file)
                                             : media + u'/' + file;
            bundle.originalLink(QStringLiteral("Day"), file, target);
            FCPMediaFile media;
            media.id = QUuid::createUuid();
            media.url = linkPath;
            media.name = file;
            media.sizeBytes = contentOf(file).size();
            media.isSymlink = true;
            media.symlinkTarget = target;
            files.append(media);
        }
        library.record.symbolicLinkFiles = files;
        library.record.validSymlinkCount = files.size();
        libraries.append(library);
    }
};

} // namespace rc::test

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace rc {

// What Reelcask knows of when it recovers a journal: its libraries' bundles
// (the library store), and the folders it was given (the media folder
// registry, the monitored folders, page 3's destinations). A journal is
// only acted on when every place it names lies in them; a journal naming
// anything else is not one of Reelcask's runs, whatever its text says.
//
// A path lies in a place by its text (standardized, whole pieces: "Event 2"
// is not in "Event") and, where the folder that holds it exists, by where
// that folder really is: a folder inside a place that is a link to another
// folder leads out of it.
class JournalPlaces
{
public:
    JournalPlaces() = default;
    // `complete` false: one of the stores could not be read, so a path in no
    // place is unknown rather than foreign.
    JournalPlaces(QStringList libraries, QStringList folders, bool complete = true);

    bool isComplete() const { return m_complete; }
    const QStringList &libraries() const { return m_libraries; }
    const QStringList &folders() const { return m_folders; }

    // In one of the library bundles.
    bool inLibrary(const QString &path) const;
    // In a library bundle or a folder.
    bool inAnyPlace(const QString &path) const;

private:
    bool inside(const QString &path, const QStringList &places) const;
    QString realPlace(const QString &place) const;

    QStringList m_libraries;
    QStringList m_folders;
    bool m_complete = true;
    mutable QHash<QString, QString> m_realPlaces; // place -> where it really is; empty when it is not there
};

} // namespace rc

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc {

// One file of a journaled operation: what goes where, which library links
// must then lead to the new place (with the text each reads before), and
// whether the source goes once the bytes are there.
struct JournalEntry {
    enum class Kind {
        transfer, // source's bytes to destination; the links follow them
        embed,    // the link at destination becomes a real copy of source, by way of temporary
        externalize, // the original at source leaves for a link to its checked copy at destination
    };
    // How far the file got; each state is on the disk before the next change.
    enum class State {
        pending,   // nothing certain: its bytes may be on their way
        placed,    // the whole bytes stand at destination (and, for a move, the source may be gone)
        repointed, // the links lead to destination
        done,
    };
    struct Link {
        QString path;     // the library's link
        QString expected; // the text it reads before the operation
        bool operator==(const Link &) const = default;
    };
    // A mount one of the entry's paths lay on when the plan was written
    // (the system's own root aside): while its root is missing, no mount any
    // more, or another file system, the drive is away and the file waits for
    // it. A removable drive's device number changes from boot to boot, so its
    // file system's identity (UUID) decides where both ends have one.
    struct Mount {
        QString root;
        quint64 device = 0;
        QString name; // what the window calls the drive
        QString identity; // empty: the platform gave none
        bool operator==(const Mount &) const = default;
    };

    Kind kind = Kind::transfer;
    QString source;
    QString destination;
    QList<Link> links;
    bool removesSource = false;
    // The source is a library's original that becomes a link to destination.
    bool replacesSourceWithLink = false;
    // Where a copy of this file may leave its hidden partial temporaries
    // (".<name>.rc-partial-*"): the destination's folder.
    QStringList partialFolders;
    // A whole copy under a working name (embed's "<name>.embed_tmp").
    QString temporary;
    // The source's size when the plan was written, -1 when unknown: a file
    // found at the destination once the source is gone must hold as much.
    qint64 sourceSize = -1;
    // An externalize's: the digest of the copy as the original was checked
    // against it (ContentFingerprint), and where the original went once it
    // left its place (the trash); each is on the disk before the next step.
    QString checkedDigest;
    QString trashedPath;
    QList<Mount> mounts;
    State state = State::pending;

    QJsonObject toJson() const;
    // Nothing when a member is missing, of another type or of an unknown
    // value: an entry is taken whole or not at all.
    static std::optional<JournalEntry> fromJson(const QJsonValue &value);

    static QString stateText(State state);
    static std::optional<State> stateFrom(const QString &text);
};

} // namespace rc

#pragma once

#include "fileops/JournalEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace rc {

// The two files of a journal in the storage folder's journal folder: the
// plan ("<id>.json", written once before anything moves, and again only
// where an externalize records a step) and its progress ("<id>.progress").
//
// Each file is its compact JSON text, a line feed and a checksum line
// ("sha256 <64 hex digits of the JSON text>"), so that a file damaged or
// overwritten is told from one the process wrote: a reader takes a file
// whole or not at all. The files of the version before (1) have no checksum
// line and no token; they are read for what they say, and the recovery does
// with them only what is safe without a token.
//
// A read looks at nothing but a regular file of at most kMaxBytes, opened
// without following a link and without blocking: a FIFO, a device or a huge
// file in the folder costs neither a wait nor its size in memory.
// Why a plan could not be taken.
enum class JournalFault {
    unreadable,   // cannot be opened or read
    notAFile,     // a folder, a link, a FIFO, a device
    tooLarge,     // over JournalFile::kMaxBytes
    damaged,      // the checksum does not hold, or the text is no plan
    otherVersion, // written by another version of Reelcask
};

struct JournalRead;

struct JournalFile {
    static constexpr int kVersion = 2;
    static constexpr int kLegacyVersion = 1;
    // A plan names every file of its run with its links: 100,000 files with
    // their links come to about 40 MB.
    static constexpr qint64 kMaxBytes = qint64(128) << 20;

    int version = kVersion;
    // The run's own mark, in every hidden name it makes (HiddenNameScope);
    // empty in a file of version 1.
    QString token;
    QString operation;
    qint64 pid = 0;
    QString boot;    // the kernel's boot id when it was written
    QString started; // the process's start time since boot
    QList<JournalEntry> entries;

    QByteArray encoded() const;

    static JournalRead read(const QString &path);
    static JournalRead decode(const QByteArray &bytes);
};

struct JournalRead {
    std::optional<JournalFile> file;
    std::optional<JournalFault> fault; // set exactly when file is not
};

// How far the files of a run got, beside its plan: the files from the start
// that have ended, and the states of those after them that moved on.
struct JournalProgress {
    qint64 doneBefore = 0;
    QHash<qsizetype, JournalEntry::State> states;

    QByteArray encoded() const;
    // Nothing when the file is missing, damaged or not what a progress is
    // (`checksummed`: the progress of a version 2 plan, which must have its
    // checksum line; version 1 wrote none): the recovery then reads every
    // file's state from the disk alone.
    static std::optional<JournalProgress> read(const QString &path, bool checksummed = true);
};

// The checksummed form both files share: `json` and its checksum line; and
// back, the JSON text when the checksum holds (nothing otherwise), or, for
// a text with no checksum line at all, the text as it is with `legacy` set.
QByteArray checksummedText(const QByteArray &json);
std::optional<QByteArray> checkedText(const QByteArray &bytes, bool *legacy);

// The bytes of a regular file of at most `maxBytes`, read as JournalFile
// says; the fault when it is none.
struct BoundedRead {
    QByteArray bytes;
    std::optional<JournalFault> fault;
};
BoundedRead readBoundedFile(const QString &path, qint64 maxBytes);

} // namespace rc

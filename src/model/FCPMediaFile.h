#pragma once

#include "core/JsonDecoded.h"
#include "model/MediaKind.h"

#include <QDateTime>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// What an event database says of an item whose file is gone (a missing
// reference), and what the file was expected to be.
struct FCPMissingReferenceDetails : QSharedData {
    std::optional<QString> missingReferenceMediaIdentifier;
    std::optional<QString> missingReferenceExpectedRelativePath;
    std::optional<QString> missingReferenceEventDatabasePath;
    std::optional<qint64> missingReferenceMetadataID;
    std::optional<QString> missingReferenceLibraryPath;
    std::optional<double> expectedDurationSeconds;
    std::optional<QString> expectedCodecHint;
    std::optional<double> expectedSampleRate;
    std::optional<qint64> expectedChannelCount;
};

// One media file that an editor library refers to: an original file inside
// the bundle, a symbolic link inside the bundle pointing elsewhere, or a
// missing reference (an item an event database lists whose file is gone).
// Immutable once made: a change builds a copy. Identified by `id` in lists;
// there is deliberately no equality (callers compare ids, urls or paths).
struct FCPMediaFile {
    QUuid id;
    QString url;            // absolute path; JSON holds it as a file URL text
    QString name;
    QString size;           // size text of sizeBytes; "?" when unmeasured
    qint64 sizeBytes = -1;  // -1: unavailable or not measured yet
    MediaKind mediaType = MediaKind::video;
    bool isSymlink = false;
    std::optional<QString> symlinkTarget;
    std::optional<QDateTime> modificationDate;
    std::optional<QDateTime> creationDate;
    bool isMissingReference = false;

    // The details of a missing reference (all empty for any other record).
    const FCPMissingReferenceDetails &missing() const;
    // The same, to be set: the record takes details of its own.
    FCPMissingReferenceDetails &editMissing();

    // Same record with a new byte count and its size text (no special text for
    // 0), and the given modification date when there is one.
    FCPMediaFile withUpdatedSize(qint64 bytes, const std::optional<QDateTime> &modified = std::nullopt) const;
    // Same record, now a link to `target` (none clears it); size and dates kept.
    FCPMediaFile withSymlinkTarget(const std::optional<QString> &target) const;

    QJsonValue toJson() const;
    static json::Decoded<FCPMediaFile> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, FCPMediaFile &out);

private:
    // Held apart and shared by the record's copies: nearly every record
    // has none, and inline they were 256 bytes of each file of every
    // library held (25 MB for a library of 100,000 files).
    QSharedDataPointer<FCPMissingReferenceDetails> m_missing;
};

} // namespace rc

// Every member moves by its bytes (Qt's shared containers and texts, plain
// values and std::optional of them), so a growing list of a library's files
// is reallocated rather than moved one record at a time.
Q_DECLARE_TYPEINFO(rc::FCPMediaFile, Q_RELOCATABLE_TYPE);

// A library's file lists are the long lists of the store files.
template<>
struct rc::json::LongLists<rc::FCPMediaFile> : std::true_type {};

namespace rc {

// One key of a sort by date. A missing date counts as the distant past.
// Nothing when the dates are equal (the caller goes on to its next key),
// else whether a's record goes first.
std::optional<bool> compareOptionalDates(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b,
                                         bool ascending);

} // namespace rc

#pragma once

#include "model/FileIdentity.h"
#include "model/FileLocation.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// One media file of a library, as the duplicate tracker is asked about it.
struct FileIdentityEntry {
    QUuid fileId;
    FileIdentity identity;
    std::optional<QString> fingerprint;

    bool operator==(const FileIdentityEntry &other) const = default;
};

// What the index reads of the duplicate tracker, which lives above it and
// installs itself at start-up; until then no file has a known location.
// Called on any thread (the index asks from the thread pool).
class FileDuplicationView
{
public:
    virtual ~FileDuplicationView() = default;

    // File id (upper-case text, no braces) -> the places known for that
    // file's identity; files the tracker does not know are absent.
    virtual QHash<QString, QList<FileLocation>> locationsForFiles(const QList<FileIdentityEntry> &files) const = 0;
};

// The installed tracker, or nullptr. The installer keeps it alive until it
// installs nullptr again.
FileDuplicationView *fileDuplicationView();
void installFileDuplicationView(FileDuplicationView *view);

} // namespace rc

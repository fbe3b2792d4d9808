#pragma once

#include <QList>
#include <QString>

namespace rc {

// Something Reelcask must know before it may call a file unused, and does
// not: a monitored folder whose libraries could not be listed (and of which
// nothing is stored), one being listed for the first time, or a library
// listed there that has no analysis. While
// one is left, "unused" is unknown, and nothing is deleted as unused.
struct UsageGap {
    // libraryRecordsUnread: the library store's file could not be read whole
    // (`path` is the file), so the libraries it lost are unknown.
    enum class Kind { folderUnread, folderBeingRead, libraryNotAnalysed, libraryRecordsUnread };

    Kind kind = Kind::folderUnread;
    QString path;   // the folder, or the library
    QString reason; // for an unread folder: why, as the system says it (may be empty)

    // One sentence for the screen, in the user's language.
    QString text() const;
    bool operator==(const UsageGap &other) const = default;
};

using UsageGaps = QList<UsageGap>;

} // namespace rc

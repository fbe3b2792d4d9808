#pragma once

// Turning stored bookmark data back into a path without any user interface
// and without mounting anything, and SHA-256 digests as lower-case hex text.
// Every function here is stateless and may run on any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc {

struct BookmarkResolution {
    std::optional<QString> path; // nothing when the bookmark did not resolve
    bool isStale = false;        // resolves, but should be created again
};

// Whether a failed resolution logs its line: quiet where failing is the
// expected answer (trying every offline folder at each mount).
enum class BookmarkFailures { logged, quiet };

// Nothing (and no log line) for empty data or data of a volume that is not
// mounted; otherwise the resolved path, or nothing with one log line.
BookmarkResolution resolveSecurityScopedBookmark(const QByteArray &data);
BookmarkResolution resolveSecurityScopedBookmark(const QByteArray &data, BookmarkFailures failures);
// Plain resolution also takes macOS bookmark blobs (the editor's files hold
// them): their recorded path, mapped to the volumes folder, when it exists.
BookmarkResolution resolvePlainBookmark(const QByteArray &data);

// Whether the recorded path (of either kind of data) lies on a volume of the
// volumes folder that is not there now; reads the data without resolving it and never fails (data
// that cannot be read, and paths elsewhere, give false).
bool isBookmarkOnUnmountedVolume(const QByteArray &data);

// Each byte as two lower-case hex digits ("0a"); callers join them.
QStringList digestHexBytes(const QByteArray &digest);
// SHA-256 of the text's UTF-8 bytes (not normalized), as 64 hex digits.
QString sha256Hex(const QString &text);

} // namespace rc

#pragma once

// The small rules by which file names and paths inside editor libraries are
// compared with files on disk. All pure; safe from any thread.

#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <optional>

namespace rc {

enum class ExtensionClass { video, audio, image, sidecar, other };

// The absolute, standardized path a link's destination names: an absolute
// destination as it is, a relative one against the folder holding the link
// (or, with no link path, against the current folder). Links inside the
// result are not followed.
QString resolveSymlinkDestinationPath(const QString &destination, const std::optional<QString> &linkPath = std::nullopt);

// A link's destination as the link lists show and judge it: an absolute
// destination exactly as written, a relative one resolved against the folder
// holding the link at `linkPath` (never against the current folder).
QString absoluteLinkDestination(const QString &destination, const QString &linkPath);

// Whether any piece of the standardized path ends in ".fcpbundle" (in any
// case); the bundle folder itself counts.
bool isInsideLibraryBundle(const QString &path);

namespace PathNormalizer {

// The copy suffix the editor gives duplicated media, as the system writes it
// (ICU syntax).
inline constexpr QStringView copySuffixPatternText = u"(?i)\\s+\\(fcp\\d+\\)(?=\\.[^.]+$)";
// The pattern compiled once, matching as ICU does.
const QRegularExpression &copySuffixPattern();

// "Clip (fcp1).mov" -> "Clip.mov": removes a copy suffix directly before the
// last extension of the whole text. Case is kept; callers lower-case keys.
QString stripCopySuffix(const QString &nameOrPath);

// The lower-cased path of the folder holding the first "Original Media" piece
// (an event folder), for example "//vol/lib.fcpbundle/event a"; nothing when
// there is no such piece.
std::optional<QString> originalMediaContextKey(const QString &path);

// "xmp", "aae", "thm", "srt", "vtt".
const QSet<QString> &sidecarExtensions();

// Sidecar, then video, audio, image; anything else (the empty text too) is other.
ExtensionClass classifyExtension(const QString &extension);

} // namespace PathNormalizer
} // namespace rc

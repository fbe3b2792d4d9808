#pragma once

#include <QString>

namespace rc {

// The folder of a file below its volume as the rows show it: without the
// volume, without a leading "/", ending in "/"; empty for a file directly at
// a volume's root (or at "/"). "/Volumes/Media/Projects/A/clip.mov" gives
// "Projects/A/", "/Users/ed/Movies/clip.mov" gives "Users/ed/Movies/".
QString relativeFolderPath(const QString &path);

// The key of a path in the existence map and the verified set: the path
// standardized as a file (links never followed).
QString normalizedLocationPath(const QString &path);

} // namespace rc

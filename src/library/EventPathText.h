#pragma once

// Lexical path pieces as Foundation names them, for the "/"-separated paths
// of the event databases and the bundle. Nothing touches the file system.

#include <QString>

namespace rc::FCPMissingReferenceParser {

// The last component; trailing slashes do not count ("a/b/" gives "b", "/"
// gives "/", "" gives "").
QString lastPathComponent(const QString &path);
// The path without its last component ("/a/b" gives "/a", "/a" gives "/").
QString parentPath(const QString &path);
// The extension of the last component, without the dot; none for a name
// that only starts with a dot.
QString pathExtension(const QString &path);

} // namespace rc::FCPMissingReferenceParser

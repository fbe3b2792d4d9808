#pragma once

#include <QString>

namespace rc::test {

// Removes a folder a test made, whatever the test left in it: folders it
// made unreadable or unwritable are opened up for their owner first, and
// names are taken as the bytes they are (a name that is not UTF-8, which
// QDir cannot name again, goes too). Symbolic links are removed, never
// followed. True when the folder is gone (or was never there).
bool removeTestFolder(const QString &path);

} // namespace rc::test

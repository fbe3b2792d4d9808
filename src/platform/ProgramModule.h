#pragma once

#include <QString>
#include <QStringList>

#include <expected>

namespace rc::platform {

// Where the module `fileName` of the program's own is looked for, in this
// order: beside the program (the application's build puts it there); in the
// module folder of an installation, `moduleFolder` taken from the program's
// folder ("../lib/reelcask" for a program in "<prefix>/bin"); and at
// `builtAt`, where the build made it, only for a program inside `buildTree`
// (the test programs live elsewhere in the tree). An installed program never
// reaches into the tree it was built in, which may hold another version.
QStringList programModuleCandidates(const QString &fileName, const QString &builtAt, const QString &programFolder,
                                    const QString &moduleFolder, const QString &buildTree);

// The entry point `entry` of a module of the program's own (a shared object
// opened at its first use, so that what it links is not loaded by every
// start), looked for where programModuleCandidates says for this program and
// this build. The module is never unloaded: what it makes lives as long as
// the process. When it cannot be opened (missing, not a shared object,
// without the entry), the failure names the files looked for and the
// loader's reason; what to do without it is the caller's.
std::expected<void *, QString> programModuleEntry(const QString &fileName, const QString &builtAt,
                                                  const char *entry);

} // namespace rc::platform

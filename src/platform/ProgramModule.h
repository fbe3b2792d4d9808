#pragma once

#include <QString>

#include <expected>

namespace rc::platform {

// The entry point `entry` of a module of the program's own (a shared object
// opened at its first use, so that what it links is not loaded by every
// start): looked for as `fileName` beside the program (the application's
// build puts it there), else at `builtAt`, where the build made it (the test
// programs live elsewhere in the tree). The module is never unloaded: what
// it makes lives as long as the process. When it cannot be opened (missing,
// not a shared object, without the entry), the failure names the file looked
// for and the loader's reason; what to do without it is the caller's.
std::expected<void *, QString> programModuleEntry(const QString &fileName, const QString &builtAt,
                                                  const char *entry);

} // namespace rc::platform

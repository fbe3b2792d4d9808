#pragma once

#include "fileops/FileCopyEngine.h"

#include <QString>

#include <expected>

namespace rc {

// The file an overwrite replaces, moved under a hidden name beside its place
// (platform hiddenNameBeside, role "replaced"; one rename) until the item has succeeded,
// so that a failed item gives it back and a failed overwrite loses nothing.
class OverwriteSetAside
{
public:
    // Nothing at `path`: nothing set aside, and restore/discard do nothing.
    // With the run's held `folder`, `path` lies directly in it and every
    // rename is made there by its descriptor.
    static std::expected<OverwriteSetAside, FileError> of(const QString &path, const HeldFolderPtr &folder = nullptr);

    // The item failed: the replaced file goes back, unless something new
    // took its name (then it stays under the hidden name).
    void restore();
    // The item succeeded: the replaced file goes for good.
    void discard();

private:
    QString m_original;
    QString m_hidden;
    HeldFolderPtr m_folder;
};

} // namespace rc

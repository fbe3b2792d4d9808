#pragma once

#include "model/MediaFolder.h"
#include "relink/RelinkSeams.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace rc {

class CrossAnalysisService;
class MediaFoldersManager;

// The registered folder whose tree holds `path` (the deepest when folders
// nest); nothing when none does.
std::optional<QUuid> folderHoldingPath(const QList<MediaFolder> &folders, const QString &path);

// The media folder registry rescans the folder that held the renamed file,
// so that its tree names the file by its new name.
class RegistryRenameListener final : public PathRenameListener
{
public:
    explicit RegistryRenameListener(MediaFoldersManager &registry) : m_registry(registry) {}
    void pathRenamed(const QString &oldPath, const QString &newPath) override;

private:
    MediaFoldersManager &m_registry;
};

// The cross-library index refreshes the stored locations of the libraries
// that use the file under either name.
class CrossIndexRenameListener final : public PathRenameListener
{
public:
    explicit CrossIndexRenameListener(CrossAnalysisService &index) : m_index(index) {}
    void pathRenamed(const QString &oldPath, const QString &newPath) override;

private:
    CrossAnalysisService &m_index;
};

} // namespace rc

#include "analysis/FolderHealedSizes.h"

#include "mediafolders/MediaFoldersManager.h"
#include "model/FileLocation.h"
#include "model/FileSizeFormat.h"
#include "storage/GlobalFileMetadataCache.h"

namespace rc {
namespace {

bool applyToFiles(QList<MediaFile> &files, const QString &url, qint64 sizeBytes, const QString &sizeText)
{
    for (MediaFile &file : files) {
        if (file.url != url)
            continue;
        file.size = sizeText;
        file.sizeBytes = sizeBytes;
        return true;
    }
    return false;
}

bool applyToSubfolders(QList<MediaSubfolder> &subfolders, const QString &url, qint64 sizeBytes,
                       const QString &sizeText)
{
    for (MediaSubfolder &sub : subfolders)
        if (applyToFiles(sub.files, url, sizeBytes, sizeText) ||
            applyToSubfolders(sub.subfolders, url, sizeBytes, sizeText))
            return true;
    return false;
}

} // namespace

FolderHealedSizes::FolderHealedSizes(AnalysisServices services, MediaFoldersManager &registry,
                                     GlobalFileMetadataCache &metadataCache)
    : m_services(services), m_registry(&registry), m_metadataCache(metadataCache)
{
}

void FolderHealedSizes::applyHealedSizes(const QList<HealedSize> &healed)
{
    if (healed.isEmpty() || !m_registry)
        return;
    m_metadataCache.beginBatchProcessing();
    QSet<qsizetype> touched;
    for (const HealedSize &entry : healed) {
        if (entry.sizeBytes < 1)
            continue;
        const QString sizeText = formatFileSize(entry.sizeBytes);
        const qsizetype count = m_registry->folderList().size();
        for (qsizetype i = 0; i < count; ++i) {
            // Looked at first, changed only where the file is.
            MediaFolder probe = m_registry->folderList().at(i);
            if (!applyToFiles(probe.files, entry.url, entry.sizeBytes, sizeText) &&
                !applyToSubfolders(probe.subfolders, entry.url, entry.sizeBytes, sizeText))
                continue;
            m_registry->updateFolderAt(i, [&](MediaFolder &f) {
                f.files = probe.files;
                f.subfolders = probe.subfolders;
            });
            touched.insert(i);
            break;
        }
        if (const std::optional<FileLocation> location = FileLocation::fromURL(entry.url, std::nullopt, m_services.clock.now()))
            m_services.usageState().recordLocation(entry.url.mid(entry.url.lastIndexOf(u'/') + 1), entry.sizeBytes,
                                                   *location);
        m_metadataCache.storeMetadata(entry.url, entry.sizeBytes, entry.modDate, std::nullopt);
    }
    m_metadataCache.endBatchProcessing();
    for (const qsizetype i : std::as_const(touched))
        m_registry->convertToCacheStatic(m_registry->folderList().at(i), 0, true); // started, not awaited
    if (!touched.isEmpty())
        m_registry->bumpStateRevision();
}

} // namespace rc

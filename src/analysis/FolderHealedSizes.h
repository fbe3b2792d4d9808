#pragma once

#include "analysis/AnalysisServices.h"
#include "model/MediaFolder.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QString>

namespace rc {

class GlobalFileMetadataCache;
class MediaFoldersManager;

// Sizes the metadata service healed, written into the registered folders'
// trees and the metadata cache. Main thread.
class FolderHealedSizes : public QObject
{
public:
    struct HealedSize {
        QString url;
        qint64 sizeBytes = 0;
        QDateTime modDate;
    };

    FolderHealedSizes(AnalysisServices services, MediaFoldersManager &registry,
                      GlobalFileMetadataCache &metadataCache);

    void applyHealedSizes(const QList<HealedSize> &healed);

private:
    AnalysisServices m_services;
    QPointer<MediaFoldersManager> m_registry;
    GlobalFileMetadataCache &m_metadataCache;
};

} // namespace rc

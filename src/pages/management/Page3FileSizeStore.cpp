#include "pages/management/Page3FileSizeStore.h"

#include "fileops/SymlinkSizeLoader.h"

namespace rc {

Page3FileSizeStore::Page3FileSizeStore(SymlinkSizeLoader &loader, QObject *parent)
    : QObject(parent), m_loader(loader)
{
}

Page3FileSizeStore::~Page3FileSizeStore() { disconnect(m_subscription); }

void Page3FileSizeStore::updateFiles(const QList<FCPMediaFile> &files)
{
    QList<FCPMediaFile> kept;
    for (const FCPMediaFile &file : files) {
        if (file.isSymlink && file.sizeBytes < 0)
            kept.append(file);
    }
    m_files = std::move(kept);
    disconnect(m_subscription);
    // Queued: the loader's change reaches the cells one turn later, as a
    // notification received on the main run loop does.
    m_subscription = connect(&m_loader, &SymlinkSizeLoader::objectWillChange, this, [this] { recompute(); },
                             Qt::QueuedConnection);
    recompute();
}

void Page3FileSizeStore::recompute()
{
    const QHash<QUuid, SymlinkSizeLoader::LoadedSizeInfo> &loaded = m_loader.loadedSizes();
    const QSet<QUuid> loading = m_loader.loadingIds();
    QHash<QUuid, FileSizeDisplayState> states;
    states.reserve(m_files.size());
    for (const FCPMediaFile &file : std::as_const(m_files)) {
        const auto it = loaded.constFind(file.id);
        if (it != loaded.constEnd())
            states.insert(file.id, FileSizeDisplayState::loaded(it->size));
        else if (loading.contains(file.id))
            states.insert(file.id, FileSizeDisplayState::loading());
        else
            states.insert(file.id, FileSizeDisplayState::unknown());
    }
    QList<QUuid> changed;
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        if (m_states.value(it.key()) != it.value() || !m_states.contains(it.key()))
            changed.append(it.key());
    }
    for (auto it = m_states.constBegin(); it != m_states.constEnd(); ++it) {
        if (!states.contains(it.key()))
            changed.append(it.key());
    }
    m_states = std::move(states);
    if (!changed.isEmpty())
        emit statesChanged(changed);
}

} // namespace rc

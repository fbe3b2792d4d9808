#pragma once

#include "library/FCPLibraryWatcher.h"
#include "monitored/MonitoredFoldersManager.h"

#include <algorithm>

namespace rc {

// The library watcher's suspension and the monitored folders' rescan switch,
// held while library links change in bulk.
class LinkChangeSuspension
{
public:
    LinkChangeSuspension(FCPLibraryWatcher *watcher, MonitoredFoldersManager *monitored)
        : m_watcher(watcher), m_monitored(monitored)
    {
        if (m_watcher)
            m_watcher->setSuspendCount(m_watcher->suspendCount() + 1);
        if (m_monitored)
            m_monitored->setAutoRescanSuspended(true);
    }
    ~LinkChangeSuspension()
    {
        if (m_watcher)
            m_watcher->setSuspendCount(std::max(m_watcher->suspendCount() - 1, 0));
        if (m_monitored)
            m_monitored->setAutoRescanSuspended(false);
    }
    LinkChangeSuspension(const LinkChangeSuspension &) = delete;
    LinkChangeSuspension &operator=(const LinkChangeSuspension &) = delete;

private:
    FCPLibraryWatcher *m_watcher;
    MonitoredFoldersManager *m_monitored;
};

} // namespace rc

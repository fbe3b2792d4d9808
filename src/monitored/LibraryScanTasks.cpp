#include "monitored/LibraryScanTasks.h"

namespace rc {

LibraryScanTasks::Ticket LibraryScanTasks::start(const QUuid &folder)
{
    cancel(folder);
    const Ticket ticket{folder, CancellationToken(), ++m_nextSerial};
    m_running.insert(folder, ticket);
    return ticket;
}

void LibraryScanTasks::finish(const Ticket &ticket)
{
    const auto it = m_running.constFind(ticket.folder);
    if (it != m_running.cend() && it->serial == ticket.serial)
        m_running.erase(it);
}

void LibraryScanTasks::cancel(const QUuid &folder)
{
    if (const auto it = m_running.find(folder); it != m_running.end()) {
        it->token.cancel();
        m_running.erase(it);
    }
}

void LibraryScanTasks::cancelAll()
{
    for (Ticket &ticket : m_running)
        ticket.token.cancel();
    m_running.clear();
}

} // namespace rc

#include "storage/LibraryEventBus.h"

namespace rc {

LibraryEventBus &LibraryEventBus::shared()
{
    static LibraryEventBus bus;
    return bus;
}

LibraryEventBus::LibraryEventBus(QObject *parent) : QObject(parent) {}

} // namespace rc

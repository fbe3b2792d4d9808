#pragma once

#include <QUuid>

namespace rc {

// Which of page 3's three kinds of run is active. One value excludes the
// others: each run starts only while this is none.
struct ActiveTransfer {
    enum class Kind { libraryToExternal, externalToExternal, none, externalToLibrary };
    Kind kind = Kind::none;
    QUuid destinationId; // only for libraryToExternal and externalToExternal

    static ActiveTransfer libraryToExternal(const QUuid &destination) { return {Kind::libraryToExternal, destination}; }
    static ActiveTransfer externalToExternal(const QUuid &destination) { return {Kind::externalToExternal, destination}; }
    static ActiveTransfer none() { return {Kind::none, {}}; }
    static ActiveTransfer externalToLibrary() { return {Kind::externalToLibrary, {}}; }

    bool carriesDestination() const { return kind == Kind::libraryToExternal || kind == Kind::externalToExternal; }

    // The id counts only for the cases that carry one.
    bool operator==(const ActiveTransfer &other) const
    {
        return kind == other.kind && (!carriesDestination() || destinationId == other.destinationId);
    }
};

} // namespace rc

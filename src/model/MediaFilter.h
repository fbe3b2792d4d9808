#pragma once

#include "model/FCPLibraryInfo.h"
#include "model/MediaKind.h"

#include <variant>

namespace rc {

// The filter of page 1's media list: one media kind, one event of a library,
// or everything. Two event filters are equal when the events' ids are, so a
// filter survives the event being rebuilt with new counts or a new name.
class MediaFilter
{
public:
    enum class Case { mediaType, event, all };

    MediaFilter() = default; // all
    static MediaFilter mediaType(MediaKind kind) { return MediaFilter(kind); }
    static MediaFilter event(FCPEvent event) { return MediaFilter(std::move(event)); }
    static MediaFilter all() { return MediaFilter(); }

    Case kind() const { return Case(m_value.index()); }
    std::optional<MediaKind> mediaKind() const;
    const FCPEvent *eventData() const { return std::get_if<FCPEvent>(&m_value); }

    bool operator==(const MediaFilter &other) const;

private:
    struct All {};
    explicit MediaFilter(MediaKind kind) : m_value(kind) {}
    explicit MediaFilter(FCPEvent event) : m_value(std::move(event)) {}

    std::variant<MediaKind, FCPEvent, All> m_value{All{}};
};

} // namespace rc

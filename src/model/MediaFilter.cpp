#include "model/MediaFilter.h"

namespace rc {

std::optional<MediaKind> MediaFilter::mediaKind() const
{
    if (const auto *k = std::get_if<MediaKind>(&m_value))
        return *k;
    return std::nullopt;
}

bool MediaFilter::operator==(const MediaFilter &other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Case::mediaType: return *mediaKind() == *other.mediaKind();
    case Case::event: return eventData()->id == other.eventData()->id;
    case Case::all: return true;
    }
    return false;
}

} // namespace rc

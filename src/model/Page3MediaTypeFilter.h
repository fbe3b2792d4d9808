#pragma once

#include "core/JsonEnumTexts.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace rc {

// The media-kind filter of page 3. Identified by its raw text.
enum class Page3MediaTypeFilter { all, video, audio, image };

inline size_t qHash(Page3MediaTypeFilter filter, size_t seed = 0) noexcept { return ::qHash(int(filter), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::Page3MediaTypeFilter> {
    static constexpr std::array<std::pair<rc::Page3MediaTypeFilter, const char *>, 4> values{
        {{rc::Page3MediaTypeFilter::all, "all"},
         {rc::Page3MediaTypeFilter::video, "video"},
         {rc::Page3MediaTypeFilter::audio, "audio"},
         {rc::Page3MediaTypeFilter::image, "image"}}};
};

namespace rc {

inline QString page3MediaTypeFilterText(Page3MediaTypeFilter filter) { return json::enumText(filter); }
inline std::optional<Page3MediaTypeFilter> page3MediaTypeFilterFromText(const QString &text)
{
    return json::enumFromText<Page3MediaTypeFilter>(text);
}
inline QList<Page3MediaTypeFilter> allPage3MediaTypeFilters()
{
    return {Page3MediaTypeFilter::all, Page3MediaTypeFilter::video, Page3MediaTypeFilter::audio,
            Page3MediaTypeFilter::image};
}

} // namespace rc

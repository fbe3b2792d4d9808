#include "model/Page3MediaTypeFilter.h"

namespace rc {

SRGBColor page3MediaTypeFilterColor(Page3MediaTypeFilter filter)
{
    switch (filter) {
    case Page3MediaTypeFilter::all:
        // The standard system gray of the dark appearance the application uses.
        return {152.0 / 255.0, 152.0 / 255.0, 157.0 / 255.0, 1};
    case Page3MediaTypeFilter::video:
        return {0.2, 0.45, 0.78, 1};
    case Page3MediaTypeFilter::audio:
        return {0.88, 0.53, 0.18, 1};
    case Page3MediaTypeFilter::image:
        return {0.28, 0.64, 0.42, 1};
    }
    return {};
}

} // namespace rc

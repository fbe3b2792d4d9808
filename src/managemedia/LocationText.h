#pragma once

#include <QString>

namespace rc::managemedia {

struct LocationText {
    QString raw;        // absolutePath as cached
    QString normalized; // its standardized form
    QString text;       // "volume/relative folder/" (and the name for originals)
};

} // namespace rc::managemedia

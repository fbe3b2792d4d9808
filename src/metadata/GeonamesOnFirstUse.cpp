// libgeonames is loaded when the place lookup first reads its table of
// cities, not with the program: it brings GIO, GObject, GModule, libmount,
// libselinux, libblkid and libffi with it, eight shared objects whose
// loading, relocations and constructors the window's first paint waited for
// (4.7 million instructions of a bare window's 54). Without the library the
// table is empty and no place is named; the rest of the program works.
//
// Only this library calls libgeonames; it links to none of its libraries.

// GLib's headers use "signals" as a member name, which Qt defines as a macro.
#undef signals
#include <geonames.h>
// Qt's own definition again, for the sources compiled after this one in a batch.
#define signals Q_SIGNALS

#include "core/Log.h"
#include "platform/LibraryOnFirstUse.h"

#include <QString>
#include <QtGlobal>

namespace {

const rc::LibraryOnFirstUse<1> &geonamesLibrary()
{
    static const rc::LibraryOnFirstUse<1> library({"libgeonames.so.0"});
    return library;
}

void *geonamesSymbol(const char *name)
{
    return geonamesLibrary().requiredSymbol(name, "libgeonames");
}

} // namespace

#define RC_FORWARD(result, name, parameters, arguments) \
    RC_FORWARD_ON_FIRST_USE(geonamesSymbol, result, name, parameters, arguments)

extern "C" {

// The table's size, and the one call made before any other: 0 without the
// library, so that nothing else is called.
gint geonames_get_n_cities(void)
{
    static const auto forward = [] {
        const auto &library = geonamesLibrary();
        if (!library.opened()) {
            rc::logLine(QStringLiteral("⚠️ [Geocoding] libgeonames를 열 수 없음: %1")
                            .arg(QString::fromLocal8Bit(library.failure().c_str())));
            return static_cast<decltype(&::geonames_get_n_cities)>(nullptr);
        }
        return reinterpret_cast<decltype(&::geonames_get_n_cities)>(geonamesSymbol("geonames_get_n_cities"));
    }();
    return forward ? forward() : 0;
}

RC_FORWARD(GeonamesCity *, geonames_get_city, (gint index), (index))
RC_FORWARD(void, geonames_city_free, (GeonamesCity * city), (city))
RC_FORWARD(const gchar *, geonames_city_get_name, (GeonamesCity * city), (city))
RC_FORWARD(const gchar *, geonames_city_get_state, (GeonamesCity * city), (city))
RC_FORWARD(const gchar *, geonames_city_get_country, (GeonamesCity * city), (city))
RC_FORWARD(guint, geonames_city_get_population, (GeonamesCity * city), (city))
RC_FORWARD(gdouble, geonames_city_get_latitude, (GeonamesCity * city), (city))
RC_FORWARD(gdouble, geonames_city_get_longitude, (GeonamesCity * city), (city))

} // extern "C"

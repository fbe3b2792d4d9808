#pragma once

#include "metadata/PlaceLookup.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

// A short place name for a capture location, remembered for the life of the
// process per cell of a thousandth of a degree each way ("%.3f,%.3f"): a
// cell is asked of the backend once, and a cell whose answer was nothing, or
// whose request still runs, answers nothing without a new request.
// Thread-safe; the backend's request runs on a worker.
class ReverseGeocodingService
{
public:
    static ReverseGeocodingService &shared();
    // `locale` gives the language of the names (the user's, read per call).
    explicit ReverseGeocodingService(std::shared_ptr<PlaceLookup> backend,
                                     std::function<QLocale()> locale = [] { return QLocale(); });

    QCoro::Task<std::optional<QString>> placeName(double latitude, double longitude);

    // "37.567,126.978"; the C library's rounding, a point as the separator.
    static QString coordinateKey(double latitude, double longitude);

private:
    std::shared_ptr<PlaceLookup> m_backend;
    std::function<QLocale()> m_locale;
    QMutex m_lock;
    QHash<QString, QString> m_cache;
    QSet<QString> m_attempted;
};

} // namespace rc

#include "metadata/ReverseGeocodingService.h"

#include "metadata/GeonamesPlaceLookup.h"

#include <QFuture>
#include <QMutexLocker>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <clocale>
#include <cstdio>
#include <locale.h>

namespace rc {

ReverseGeocodingService &ReverseGeocodingService::shared()
{
    static ReverseGeocodingService service(std::make_shared<GeonamesPlaceLookup>());
    return service;
}

ReverseGeocodingService::ReverseGeocodingService(std::shared_ptr<PlaceLookup> backend, std::function<QLocale()> locale)
    : m_backend(std::move(backend)), m_locale(std::move(locale))
{
}

QString ReverseGeocodingService::coordinateKey(double latitude, double longitude)
{
    // printf's rounding in the C locale, whatever this thread's locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    char text[96];
    std::snprintf(text, sizeof text, "%.3f,%.3f", latitude, longitude);
    uselocale(previous);
    return QString::fromLatin1(text);
}

QCoro::Task<std::optional<QString>> ReverseGeocodingService::placeName(double latitude, double longitude)
{
    const QString key = coordinateKey(latitude, longitude);
    {
        QMutexLocker lock(&m_lock);
        if (const auto it = m_cache.constFind(key); it != m_cache.cend())
            co_return *it;
        if (m_attempted.contains(key))
            co_return std::nullopt;
        m_attempted.insert(key);
    }
    const QLocale locale = m_locale();
    QFuture<std::optional<QList<Place>>> asking =
        QtConcurrent::run([backend = m_backend, latitude, longitude, locale] {
            return backend->places(latitude, longitude, locale);
        });
    const std::optional<QList<Place>> answer = co_await asking;
    if (!answer)
        co_return std::nullopt;
    const std::optional<QString> name =
        composePlaceName(answer->isEmpty() ? std::nullopt : std::optional<Place>(answer->front()));
    if (name) {
        QMutexLocker lock(&m_lock);
        m_cache.insert(key, *name);
    }
    co_return name;
}

} // namespace rc

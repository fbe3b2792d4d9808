#include "pages/libraries/views/AddLibraryFlow.h"

#include "core/Localizable.h"

#include <QFileInfo>

namespace rc {

QStringList libraryBundlesOf(const QStringList &chosen)
{
    QStringList bundles;
    for (const QString &path : chosen)
        if (QFileInfo(path).suffix().toLower() == QStringLiteral("fcpbundle"))
            bundles.append(path);
    return bundles;
}

QCoro::Task<> runAddLibraryFlow(AddLibraryServices services)
{
    if (services.beginInteraction)
        services.beginInteraction();
    std::optional<QStringList> chosen;
    if (services.pickBundles) {
        const QString prompt = localized(QStringLiteral("select_monitoring_library"));
        chosen = co_await services.pickBundles(prompt);
    }
    if (services.endInteraction)
        services.endInteraction();
    if (!chosen)
        co_return;
    QStringList libraries = libraryBundlesOf(*chosen);
    if (services.filterICloud) {
        QCoro::Task<QStringList> filtering = services.filterICloud(libraries); // named: GCC 12's co_await temporaries
        libraries = co_await filtering;
    }
    if (libraries.isEmpty())
        co_return;
    if (services.logAdded)
        services.logAdded(libraries.size());
    if (services.addLibraries)
        services.addLibraries(libraries);
}

} // namespace rc

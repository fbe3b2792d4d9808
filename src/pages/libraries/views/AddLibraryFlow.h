#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace rc {

// The chosen paths that are library bundles (".fcpbundle" in any case), in
// the panel's order.
QStringList libraryBundlesOf(const QStringList &chosen);

// What adding libraries by hand goes through; tests give their own.
struct AddLibraryServices {
    std::function<void()> beginInteraction;
    std::function<void()> endInteraction;
    std::function<QCoro::Task<std::optional<QStringList>>(QString message)> pickBundles;
    // The iCloud warning: what is left after it.
    std::function<QCoro::Task<QStringList>(QStringList)> filterICloud;
    std::function<void(qint64 count)> logAdded;
    // Hands the libraries to the page's add pipeline.
    std::function<void(QStringList libraries)> addLibraries;
};

// The panel, the bundle and iCloud filters, the usage event and the hand-off.
// Ends silently when nothing is left.
QCoro::Task<> runAddLibraryFlow(AddLibraryServices services);

} // namespace rc

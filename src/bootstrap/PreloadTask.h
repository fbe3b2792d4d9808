#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace rc {

// One start-up store preload: its fixed id, its display title (the catalog
// text, looked up when the spec is built), its share of the bundle's
// progress, and the load itself.
struct PreloadTaskSpec {
    QString id;
    QString title;
    double weight = 1.0;
    std::function<QCoro::Task<>()> operation;
};

} // namespace rc

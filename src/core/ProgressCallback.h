#pragma once

#include <QString>

#include <functional>

namespace rc {

// How a long job tells its owner how far it is: the amounts done and to do
// (bytes for copies, files for relinks), and the item it is at, empty when
// the job does not name one. Called on the owner's thread.
using ProgressCallback = std::function<void(qint64 completed, qint64 total, const QString &itemName)>;

} // namespace rc

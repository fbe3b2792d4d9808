#pragma once

#include <QString>

namespace rc {

// The storage folder of the registry and its structure store, made when it is
// missing unless the factory reset has begun (then only named, so that a
// reset's deletions are not undone). A failure to make it is not reported:
// the writers that use it report their own.
QString appStorageDirectory();

} // namespace rc

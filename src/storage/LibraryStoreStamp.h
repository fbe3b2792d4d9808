#pragma once

#include <QDateTime>

#include <optional>

namespace rc {

// The newest `storedAt` among the library store's records: its loaded
// dictionary, or, before it has loaded, the saves waiting for its hydration
// (asking starts the hydration). Nothing when it holds no record.
// Main thread only, like the library store itself. This is the one place the
// file analysis store reads the library store.
std::optional<QDateTime> newestLibraryStoredAt();

} // namespace rc

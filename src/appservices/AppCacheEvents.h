#pragma once

#include <QObject>

namespace rc {

// Told by the settings window once it has deleted every cache: the page
// models drop what they still hold of the cleared stores and load afresh.
// Main thread only; nothing is replayed to a later subscriber.
class AppCacheEvents : public QObject
{
    Q_OBJECT

public:
    AppCacheEvents() = default;
    Q_DISABLE_COPY_MOVE(AppCacheEvents)

    static AppCacheEvents &shared();

signals:
    void allCachesCleared();
};

} // namespace rc

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace rc::platform {

// What a file-name search over an index of the disks asks for.
struct SpotlightSearch {
    // Folders to search, or the two scopes below.
    QStringList scopes;
    // Case-insensitive suffix that the file-system name must end with.
    QString nameSuffix;
};

inline constexpr QLatin1StringView kSpotlightScopeLocalComputer{"LocalComputer"};
inline constexpr QLatin1StringView kSpotlightScopeNetwork{"Network"};

// One result as the index hands it over: its path attribute, when it has one.
struct SpotlightItem {
    std::optional<QString> path;
};

// A live metadata query. It gathers first (updated() may fire), then emits
// gatheringFinished(); later changes of the index emit updated() again until
// updates are disabled or the query is stopped. Main-thread object.
//
// There is no such index on Linux: the platform's query never starts (start()
// returns false), and its callers take their fallback, a walk of the disks.
class SpotlightQuery : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~SpotlightQuery() override = default;

    // False when the query could not start; it then emits nothing.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual void disableUpdates() = 0;
    virtual QList<SpotlightItem> results() const = 0;

signals:
    void gatheringFinished();
    void updated();
};

using SpotlightQueryFactory = std::function<std::unique_ptr<SpotlightQuery>(const SpotlightSearch &)>;

// The platform's query for a search (on Linux one that never starts).
std::unique_ptr<SpotlightQuery> createSpotlightQuery(const SpotlightSearch &search);

} // namespace rc::platform

#pragma once

#include <QtGlobal>

namespace rc {

// What the media folder registry publishes about its per-subfolder analysis
// state: every new state comes with a new revision. Never stored.
struct SubfolderAnalysisSummary {
    quint64 revision = 0;  // the registry's revision counter after the change
    qint64 totalCount = 0; // entries in the state at that moment

    bool operator==(const SubfolderAnalysisSummary &) const = default;
};

} // namespace rc

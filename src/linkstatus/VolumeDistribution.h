#pragma once

#include "relink/AutoRelinkViewState.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace rc {

// How the library's media spreads over the volumes now and after the chosen
// changes, for the link-status, externalize and media-change tabs: the
// library's own item first, one item per volume in code-point order, an
// unknown item last when some entry has no volume. Pure; main thread.
QList<VolumeDistributionItem> linkStatusVolumeDistribution(const AutoRelinkViewState &state,
                                                           const std::optional<QString> &libraryPath);

// The same for the fix-broken rows: where the broken links are, and where
// the chosen alternatives take them (gross leaving and arriving counts).
QList<VolumeDistributionItem> fixBrokenVolumeDistribution(const AutoRelinkViewState &state);

// The common scale of the bars: the most entries one bar could reach in the
// active tab (0 on the link-status tab, at least 1 on the fix-broken tab).
qint64 distributionDenominator(const AutoRelinkViewState &state, const QList<VolumeDistributionItem> &items);

// Per volume name, the visible entries with at least one usable place there.
QHash<QString, qint64> candidateVolumeCounts(const QList<LinkStatusEntry> &rows, const AutoRelinkViewState &state);

} // namespace rc

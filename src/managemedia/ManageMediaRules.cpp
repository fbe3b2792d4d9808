#include "managemedia/ManageMediaRules.h"

#include "core/Localizable.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/UiText.h"
#include "model/VolumeNames.h"
#include "platform/MountedVolumes.h"
#include "relink/LinkStatusLists.h"
#include "relink/RelinkVolumes.h"

#include <atomic>
#include <cmath>

namespace rc::managemedia {

QString keyedCount(const QString &key, qint64 number)
{
    return UiText::fromKey(key, {number}).text();
}


WindowWidths windowWidths(double windowWidth, double sidePanelRatio)
{
    WindowWidths widths;
    const double available = windowWidth - 16;
    widths.available = available <= 1 || std::isnan(available) ? 1 : available;
    const double centre = widths.available * sidePanelRatio;
    widths.centre = centre <= 1 || std::isnan(centre) ? 1 : centre;
    return widths;
}

bool hasSearchText(const QString &searchText)
{
    return !trimmedSearchText(searchText).isEmpty();
}

QList<LinkStatusEntry> SearchableNames::visible(const QList<LinkStatusEntry> &rows, const QString &searchText)
{
    const QString trimmed = trimmedSearchText(searchText);
    // Folded as soon as the list shows, so that the first keystroke is a plain test too.
    if (rows.constData() != m_source || rows.size() != m_size) {
        m_rows = rows;
        m_source = rows.constData();
        m_size = rows.size();
        m_folded.clear();
        m_folded.reserve(rows.size());
        for (const LinkStatusEntry &row : rows)
            m_folded.append(row.file.name.toCaseFolded());
    }
    if (trimmed.isEmpty())
        return rows;
    const QString needle = trimmed.toCaseFolded();
    QList<LinkStatusEntry> out;
    for (qsizetype i = 0; i < m_folded.size(); ++i) {
        if (m_folded[i].contains(needle))
            out.append(rows[i]);
    }
    return out;
}

QList<RelinkEntry> visibleBrokenEntries(const QList<RelinkEntry> &entries, const QString &searchText)
{
    const QString trimmed = trimmedSearchText(searchText);
    if (trimmed.isEmpty())
        return entries;
    QList<RelinkEntry> out;
    for (const RelinkEntry &entry : entries) {
        if (matchesSearch(entry.brokenFile.name, trimmed))
            out.append(entry);
    }
    return out;
}

QString formatPlaybackTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return QStringLiteral("0:00");
    const qint64 t = qint64(seconds);
    const qint64 hours = t / 3600;
    const qint64 minutes = (t % 3600) / 60;
    const qint64 secs = t % 60;
    if (t < 3600)
        return QString::asprintf("%lld:%02lld", minutes, secs);
    return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, secs);
}

CandidateSize candidateSizeState(qint64 expectedBytes, qint64 candidateBytes)
{
    if (expectedBytes < 1 || candidateBytes < 1)
        return {};
    if (expectedBytes == candidateBytes)
        return {CandidateSize::Kind::match, 0};
    return {CandidateSize::Kind::mismatch, candidateBytes - expectedBytes};
}

std::optional<bool> dateMatches(const std::optional<QDateTime> &lost, const QDateTime &candidate)
{
    if (!lost)
        return std::nullopt;
    return std::abs(lost->msecsTo(candidate)) <= 3000;
}

std::optional<bool> durationMatches(const std::optional<double> &expected, double candidate)
{
    if (!expected || !(*expected > 0))
        return std::nullopt;
    return std::abs(*expected - candidate) <= 0.5;
}

bool nameMatches(CandidateMatchingMode mode)
{
    return mode == CandidateMatchingMode::exactName;
}

Existence existenceAt(const QString &normalizedPath, const QHash<QString, bool> &existenceMap)
{
    if (existenceMap.isEmpty())
        return Existence::unknown;
    const auto it = existenceMap.constFind(normalizedPath);
    if (it == existenceMap.cend())
        return Existence::unknown;
    return *it ? Existence::exists : Existence::missing;
}

SameFileState sameFileStateAt(const QString &normalized, const QString &path, const QSet<QString> &verified,
                              const QSet<QString> &differing, const QSet<QString> &mountedLowerNames)
{
    if (verified.contains(normalized))
        return SameFileState::verified;
    // A finished comparison that found other content is an answer, not a
    // check still running.
    if (differing.contains(normalized))
        return SameFileState::differs;
    if (platform::isPathVolumeMounted(path, mountedLowerNames))
        return SameFileState::verifying;
    return SameFileState::unverifiable;
}

namespace {
std::atomic<qint64> g_rowStandardizations{0};
}

QString standardizedForRows(const QString &path)
{
    g_rowStandardizations.fetch_add(1, std::memory_order_relaxed);
    return normalizedLocationPath(path);
}

qint64 rowStandardizationCount()
{
    return g_rowStandardizations.load(std::memory_order_relaxed);
}

std::optional<QString> enclosingLibraryURL(const QString &path)
{
    const QString lower = path.toLower();
    const QLatin1String marker(".fcpbundle/");
    if (const qsizetype at = lower.indexOf(marker); at >= 0)
        return path.left(at + marker.size() - 1);
    if (lower.endsWith(QLatin1String(".fcpbundle")))
        return path;
    return std::nullopt;
}

QString linkTargetPath(const LinkStatusEntry &entry)
{
    return entry.currentTargetPath.isEmpty() ? entry.file.url : entry.currentTargetPath;
}

QString linkCauseText(const LinkStatusEntry &entry)
{
    const QString path = linkTargetPath(entry);
    const QString location = path.isEmpty() ? QString() : volumePrefixedDisplayPath(path);
    QStringList parts;
    if (!entry.isOriginal) {
        // The reason that holds: a target of another kind is there.
        if (entry.file.isMissingReference)
            parts.append(localized(QStringLiteral("link_status_cause_missingref")));
        else if (entry.resolutionState == LinkResolutionState::missing)
            parts.append(localized(QStringLiteral("link_status_cause_broken")));
        else if (entry.resolutionState == LinkResolutionState::incompatible)
            parts.append(localized(QStringLiteral("link_status_cause_incompatible")));
        else if (entry.resolutionState == LinkResolutionState::ambiguous)
            parts.append(localized(QStringLiteral("link_status_cause_ambiguous")));
    }
    if (!location.isEmpty())
        parts.append(location);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString activeFilterSummary(const QSet<Tab1DisplayState> &filter)
{
    QStringList labels;
    for (Tab1DisplayState state : allTab1DisplayStates()) {
        if (filter.contains(state))
            labels.append(localized(QStringLiteral("link_status_filter_") + rawText(state)));
    }
    return localized(QStringLiteral("link_status_active_filter_prefix")) + labels.join(QStringLiteral(" \u00B7 "))
           + QStringLiteral("  (") + QString::number(filter.size()) + QStringLiteral("/4)");
}

ListPane listPane(const ListPaneInputs &in)
{
    if (in.tabInputEmpty)
        return ListPane::emptyPane;
    if (in.isLoading)
        return ListPane::loading;
    // Before the places are known no row can be said to have none to offer.
    if (!in.anyVisible && (in.isAnalyzing || !in.placesKnown))
        return ListPane::loading;
    if (in.entriesEmpty)
        return ListPane::noSymlinks;
    if (!in.anyVisible && in.hasSearch)
        return ListPane::searchEmpty;
    if (in.anyVisible)
        return ListPane::rows;
    return ListPane::emptyPane;
}

FixBrokenPane fixBrokenPane(bool entriesEmpty, bool isSearching, bool anyVisible, bool searchActive)
{
    if (entriesEmpty)
        return isSearching ? FixBrokenPane::searching : FixBrokenPane::noBroken;
    if (!anyVisible && searchActive)
        return FixBrokenPane::searchEmpty;
    return FixBrokenPane::list;
}

LinkStatusContent linkStatusContent(const LinkStatusContentInputs &in)
{
    if (in.isLoading && !in.hasNoInput)
        return LinkStatusContent::loading;
    // Decided from every entry, not from the search-filtered counts: a
    // search without hits is a search result, not a library without links.
    if (in.entriesEmpty)
        return LinkStatusContent::noLinks;
    if (in.displayedEmpty)
        return LinkStatusContent::noResults;
    return LinkStatusContent::list;
}

BarPosition interpolateBar(double progress, qint64 fromLeaving, qint64 toLeaving, qint64 fromArriving,
                           qint64 toArriving)
{
    const double t = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    const auto lerp = [](double from, double to, double f) { return from + f * (to - from); };
    if (fromLeaving == toLeaving)
        return {double(fromLeaving), lerp(double(fromArriving), double(toArriving), t)};
    if (fromArriving == toArriving)
        return {lerp(double(fromLeaving), double(toLeaving), t), double(fromArriving)};
    if (fromArriving < toArriving) {
        if (t < 0.5)
            return {lerp(double(fromLeaving), double(toLeaving), 2 * t), double(fromArriving)};
        return {double(toLeaving), lerp(double(fromArriving), double(toArriving), 2 * (t - 0.5))};
    }
    if (t < 0.5)
        return {double(fromLeaving), lerp(double(fromArriving), double(toArriving), 2 * t)};
    return {lerp(double(fromLeaving), double(toLeaving), 2 * (t - 0.5)), double(toArriving)};
}

double barAnimationSeconds(qint64 fromLeaving, qint64 toLeaving, qint64 fromArriving, qint64 toArriving, double phase)
{
    return fromLeaving != toLeaving && fromArriving != toArriving ? 2 * phase : phase;
}

qint64 filteredCount(const VolumeDistributionItem &item, const QSet<Tab1DisplayState> &filter)
{
    const auto counted = [&](Tab1DisplayState state) { return filter.isEmpty() || filter.contains(state); };
    qint64 sum = 0;
    if (counted(Tab1DisplayState::original))
        sum += item.originalCount;
    if (counted(Tab1DisplayState::healthy))
        sum += item.healthyCount;
    if (counted(Tab1DisplayState::offline))
        sum += item.offlineCount;
    if (counted(Tab1DisplayState::broken))
        sum += item.brokenCount;
    return sum;
}

QList<VolumeDistributionItem> visibleDistributionItems(const QList<VolumeDistributionItem> &items,
                                                       const QSet<Tab1DisplayState> &filter, bool hideEmptyRows)
{
    if (!hideEmptyRows || filter.isEmpty())
        return items;
    QList<VolumeDistributionItem> out;
    for (const VolumeDistributionItem &item : items) {
        if (filteredCount(item, filter) > 0 || item.arrivingCount > 0 || item.isProjectionTarget)
            out.append(item);
    }
    return out;
}

qint64 distributionDenominator(const QList<VolumeDistributionItem> &visible, const QSet<Tab1DisplayState> &filter,
                               qint64 fixedDenom)
{
    if (fixedDenom >= 1)
        return fixedDenom;
    qint64 largest = 1;
    for (const VolumeDistributionItem &item : visible)
        largest = std::max(largest, filteredCount(item, filter) + item.arrivingCount);
    return largest;
}

qint64 shownDistributionTotal(const QList<VolumeDistributionItem> &visible, const QSet<Tab1DisplayState> &filter,
                              qint64 total)
{
    if (filter.isEmpty())
        return total;
    qint64 sum = 0;
    for (const VolumeDistributionItem &item : visible)
        sum += filteredCount(item, filter);
    return sum;
}

QList<BarSegment> barSegments(const VolumeDistributionItem &item, const QSet<Tab1DisplayState> &filter)
{
    QList<BarSegment> out;
    const auto add = [&](Tab1DisplayState state, qint64 count) {
        if (filter.isEmpty() || filter.contains(state))
            out.append({count, state});
    };
    add(Tab1DisplayState::original, item.originalCount);
    add(Tab1DisplayState::healthy, item.healthyCount);
    add(Tab1DisplayState::offline, item.offlineCount);
    add(Tab1DisplayState::broken, item.brokenCount);
    return out;
}

ExecuteCounts executeCounts(const QList<LinkStatusEntry> &rows, const QString &searchText, RelinkMode mode)
{
    const bool originals = mode == RelinkMode::externalize;
    const QString trimmed = trimmedSearchText(searchText);
    ExecuteCounts counts;
    for (const LinkStatusEntry &row : rows) {
        if (!isChanged(row) || row.isOriginal != originals)
            continue;
        if (!trimmed.isEmpty() && !matchesSearch(row.file.name, trimmed))
            continue;
        (row.isOriginal ? counts.originals : counts.links) += 1;
        const int index = row.selectedLocationIndex;
        if (index >= 0 && index < row.allLocationModes.size()) {
            const CandidateMatchingMode chosen = row.allLocationModes[index];
            if (chosen == CandidateMatchingMode::normalizedName || chosen == CandidateMatchingMode::sizeTypeOnly)
                ++counts.renames;
        }
    }
    return counts;
}

void decideExecute(const ExecuteContext &context, AlertPresenter &alerts,
                   std::function<void(const ExecuteDecision &)> decided)
{
    const QString notice = context.counts.renames > 0
                               ? QStringLiteral("\n\n")
                                     + keyedCount(QStringLiteral("media_change_rename_notice %lld"), context.counts.renames)
                               : QString();
    if (context.counts.originals > 0) {
        if (context.hasNonLocalSource) {
            switch (context.nasPolicy) {
            case NASDeletePolicy::askEachTime: {
                AlertSpec spec;
                spec.kind = AlertSpec::Kind::networkConfirm;
                spec.icon = AlertSpec::Icon::critical;
                spec.title = keyedCount(QStringLiteral("nas_externalize_confirm_title %lld"), context.counts.originals);
                spec.message = localized(QStringLiteral("nas_externalize_confirm_message")) + notice;
                spec.buttons = {localized(QStringLiteral("cancel")),
                                localized(QStringLiteral("nas_externalize_confirm_proceed"))};
                spec.defaultButton = 0;
                spec.escapeButton = 0;
                spec.affirmativeButton = 1;
                alerts.present(spec, [decided](const AlertAnswer &answer) {
                    ExecuteDecision decision;
                    decision.run = decision.approval = answer.button == 1;
                    decided(decision);
                });
                return;
            }
            case NASDeletePolicy::neverDelete: {
                AlertSpec spec;
                spec.kind = AlertSpec::Kind::networkBlocked;
                spec.title = localized(QStringLiteral("nas_delete_blocked_title"));
                spec.message = localized(QStringLiteral("nas_delete_blocked_message"));
                spec.buttons = {localized(QStringLiteral("ok"))};
                alerts.present(spec, [decided](const AlertAnswer &) { decided(ExecuteDecision{}); });
                return;
            }
            case NASDeletePolicy::autoPermanent: {
                ExecuteDecision decision;
                decision.run = decision.approval = true;
                decided(decision);
                return;
            }
            }
        }
        if (context.askBeforeExternalize) {
            AlertSpec spec;
            spec.kind = AlertSpec::Kind::externalizeConfirm;
            spec.title = keyedCount(QStringLiteral("externalize_confirm_title %lld"), context.counts.originals);
            spec.message = localized(QStringLiteral("externalize_confirm_message")) + notice;
            spec.buttons = {localized(QStringLiteral("cancel")), localized(QStringLiteral("externalize_confirm_button"))};
            spec.defaultButton = 0;
            spec.escapeButton = 0;
            spec.affirmativeButton = 1;
            spec.checkBox = localized(QStringLiteral("externalize_dont_ask"));
            alerts.present(spec, [decided](const AlertAnswer &answer) {
                ExecuteDecision decision;
                decision.run = answer.button == 1;
                decision.clearAskBeforeExternalize = decision.run && answer.checked;
                decided(decision);
            });
            return;
        }
        ExecuteDecision decision;
        decision.run = true;
        decided(decision);
        return;
    }
    if (context.counts.links > 0 && context.askBeforeMediaChange) {
        AlertSpec spec;
        spec.kind = AlertSpec::Kind::mediaChangeConfirm;
        spec.title = keyedCount(QStringLiteral("media_change_apply_confirm %lld"), context.counts.links);
        spec.message = localized(QStringLiteral("media_change_apply_confirm_message")) + notice;
        spec.buttons = {localized(QStringLiteral("link_status_execute")), localized(QStringLiteral("cancel"))};
        spec.defaultButton = 0;
        spec.escapeButton = 1;
        spec.affirmativeButton = 0;
        spec.checkBox = localized(QStringLiteral("media_change_apply_dont_ask"));
        alerts.present(spec, [decided](const AlertAnswer &answer) {
            ExecuteDecision decision;
            decision.run = answer.button == 0;
            decision.clearAskBeforeMediaChange = decision.run && answer.checked;
            decided(decision);
        });
        return;
    }
    ExecuteDecision decision;
    decision.run = true;
    decided(decision);
}

int fixBrokenChangeCount(const QList<RelinkEntry> &entries, const QString &searchText)
{
    const QString trimmed = trimmedSearchText(searchText);
    int count = 0;
    for (const RelinkEntry &entry : entries) {
        if (!trimmed.isEmpty() && !matchesSearch(entry.brokenFile.name, trimmed))
            continue;
        if (entry.status.is(RelinkEntryStatus::Kind::ready) && entry.chosenAlternative())
            ++count;
    }
    return count;
}

void decideFixBroken(int changeCount, bool askBefore, AlertPresenter &alerts,
                     std::function<void(const FixBrokenDecision &)> decided)
{
    if (askBefore && changeCount >= 1) {
        AlertSpec spec;
        spec.kind = AlertSpec::Kind::fixBrokenConfirm;
        spec.title = keyedCount(QStringLiteral("fixbroken_confirm_title %lld"), changeCount);
        spec.message = localized(QStringLiteral("fixbroken_confirm_message"));
        spec.buttons = {localized(QStringLiteral("auto_relink_execute")), localized(QStringLiteral("cancel"))};
        spec.defaultButton = 0;
        spec.escapeButton = 1;
        spec.affirmativeButton = 0;
        spec.checkBox = localized(QStringLiteral("fixbroken_apply_dont_ask"));
        alerts.present(spec, [decided](const AlertAnswer &answer) {
            FixBrokenDecision decision;
            decision.run = answer.button == 0;
            decision.clearAskBefore = decision.run && answer.checked;
            decided(decision);
        });
        return;
    }
    FixBrokenDecision decision;
    decision.run = true;
    decided(decision);
}

} // namespace rc::managemedia

#include "pages/libraries/views/LibraryRowRules.h"

#include "core/Clock.h"

namespace rc {

bool isReadyState(LibraryAnalysisState state)
{
    return state == LibraryAnalysisState::completed || state == LibraryAnalysisState::stored;
}

std::optional<QString> analysisStageText(LibraryAnalysisState state, std::optional<double> progress)
{
    if (state == LibraryAnalysisState::loading)
        return QStringLiteral("준비 중");
    if (state != LibraryAnalysisState::analyzing || !progress)
        return std::nullopt;
    // Written as the two "below" tests so that NaN fails both.
    if (*progress < 0.35)
        return QStringLiteral("라이브러리 분석 중");
    if (*progress < 0.75)
        return QStringLiteral("미디어 분석 중");
    return QStringLiteral("결과 저장 중");
}

RowStatus libraryRowStatus(LibraryAnalysisState state, std::optional<double> progress)
{
    RowStatus status;
    switch (state) {
    case LibraryAnalysisState::loading:
        status.showsRing = true;
        status.stageText = analysisStageText(state, progress);
        break;
    case LibraryAnalysisState::analyzing:
        status.showsRing = true;
        if (progress) {
            status.ringProgress = progress;
            status.showsPercentage = true;
            status.stageText = analysisStageText(state, progress);
        }
        break;
    default:
        break;
    }
    return status;
}

QList<RowButton> libraryRowButtons(LibraryAnalysisState state, bool isMissing, bool hasRefresh, bool hasDelete)
{
    using Kind = RowButton::Kind;
    QList<RowButton> buttons;
    if (isMissing) {
        buttons.append({Kind::unreachableBadge, true});
        if (hasDelete)
            buttons.append({Kind::remove, true});
        return buttons;
    }
    const bool ready = isReadyState(state);
    if (hasRefresh)
        buttons.append({Kind::refresh, ready});
    buttons.append({Kind::reveal, ready});
    if (hasDelete)
        buttons.append({Kind::remove, true});
    return buttons;
}

LibraryClickTracker::LibraryClickTracker(Clock &clock, int doubleClickIntervalMs)
    : m_clock(clock), m_intervalMs(doubleClickIntervalMs)
{
}

LibraryClickTracker::Outcome LibraryClickTracker::click()
{
    const qint64 now = m_clock.monotonicMs();
    if (!m_lastTapMs || now - *m_lastTapMs >= m_intervalMs) {
        m_lastTapMs = now;
        return Outcome::select;
    }
    ++m_launchBounceToken;
    m_lastTapMs.reset();
    return Outcome::open;
}

} // namespace rc

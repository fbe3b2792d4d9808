#include "mediafolders/SizeTextMemo.h"

#include "model/FileSizeFormat.h"

#include <iterator>

namespace rc {

const QString &SizeTextMemo::text(qint64 bytes)
{
    // A walk of any size meets far fewer texts; a pool thread that scanned
    // many folders starts again rather than grow without end.
    constexpr size_t kMostRuns = 16384;
    Slot &slot = slotFor(bytes);
    for (const Recent &recent : slot.runs)
        if (recent.first <= bytes && bytes <= recent.last)
            return recent.text;
    const auto found = [&slot](qint64 first, const Run &run) -> const QString & {
        Recent &recent = slot.runs[slot.older];
        slot.older ^= 1;
        recent.first = first;
        recent.last = run.last;
        recent.text = run.text;
        return recent.text;
    };
    auto next = m_runs.upper_bound(bytes);
    const auto before = next != m_runs.begin() ? std::prev(next) : m_runs.end();
    if (before != m_runs.end() && bytes <= before->second.last)
        return found(before->first, before->second);
    const QString made = formatFileSize(bytes, m_locale);
    const bool joinsBefore = before != m_runs.end() && before->second.text == made;
    const bool joinsNext = next != m_runs.end() && next->second.text == made;
    if (joinsBefore && joinsNext) {
        before->second.last = next->second.last;
        m_runs.erase(next);
        return found(before->first, before->second);
    }
    if (joinsBefore) {
        before->second.last = bytes;
        return found(before->first, before->second);
    }
    if (joinsNext) {
        Run run{next->second.last, next->second.text};
        m_runs.erase(next);
        const auto at = m_runs.emplace(bytes, std::move(run)).first;
        return found(at->first, at->second);
    }
    if (m_runs.size() >= kMostRuns)
        m_runs.clear();
    const auto at = m_runs.emplace(bytes, Run{bytes, made}).first;
    return found(at->first, at->second);
}

} // namespace rc

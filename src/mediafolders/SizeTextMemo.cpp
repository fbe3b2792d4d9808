#include "mediafolders/SizeTextMemo.h"

#include "model/FileSizeFormat.h"

#include <iterator>

namespace rc {

QString SizeTextMemo::text(qint64 bytes)
{
    // A walk of any size meets far fewer texts; a pool thread that scanned
    // many folders starts again rather than grow without end.
    constexpr size_t kMostRuns = 16384;
    auto next = m_runs.upper_bound(bytes);
    const auto before = next != m_runs.begin() ? std::prev(next) : m_runs.end();
    if (before != m_runs.end() && bytes <= before->second.last)
        return before->second.text;
    const QString made = formatFileSize(bytes, m_locale);
    const bool joinsBefore = before != m_runs.end() && before->second.text == made;
    const bool joinsNext = next != m_runs.end() && next->second.text == made;
    if (joinsBefore && joinsNext) {
        before->second.last = next->second.last;
        m_runs.erase(next);
        return before->second.text;
    }
    if (joinsBefore) {
        before->second.last = bytes;
        return before->second.text;
    }
    if (joinsNext) {
        Run run{next->second.last, next->second.text};
        m_runs.erase(next);
        return m_runs.emplace(bytes, std::move(run)).first->second.text;
    }
    if (m_runs.size() >= kMostRuns)
        m_runs.clear();
    return m_runs.emplace(bytes, Run{bytes, made}).first->second.text;
}

} // namespace rc

#include "core/OriginalFileKeeper.h"

#include "core/Log.h"
#include "core/StoreFile.h"

#include <QFileInfo>

#include <atomic>

namespace rc {

struct OriginalFileKeeper::State {
    QString path;
    QString tag;
    std::atomic<bool> keeping{false};
};

OriginalFileKeeper::OriginalFileKeeper(QString path, QString tag)
    : m_state(std::make_shared<State>(std::move(path), std::move(tag)))
{
}

void OriginalFileKeeper::fileWasUnreadable() const
{
    m_state->keeping.store(true);
}

void OriginalFileKeeper::recordsWereSkipped(qsizetype count) const
{
    if (count <= 0)
        return;
    logLine(QStringLiteral("⚠️ [%1] 읽지 못한 기록 %2개를 건너뜀, 다음 저장 전에 원본 파일을 보존함: %3")
                .arg(m_state->tag)
                .arg(count)
                .arg(m_state->path));
    m_state->keeping.store(true);
}

std::expected<void, QString> OriginalFileKeeper::keepBeforeReplacing() const
{
    if (!m_state->keeping.load())
        return {};
    if (QFileInfo::exists(m_state->path) && !keepUnreadableFileAside(m_state->path, m_state->tag))
        return std::unexpected(QStringLiteral("the original of %1 could not be kept aside, so it is not replaced")
                                   .arg(m_state->path));
    m_state->keeping.store(false);
    return {};
}

void OriginalFileKeeper::forget() const
{
    m_state->keeping.store(false);
}

} // namespace rc

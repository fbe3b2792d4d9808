#include "model/SameFileEquivalenceStore.h"

#include "core/UnicodeText.h"

#include <QCoreApplication>
#include <QThread>

namespace rc {
namespace {

QString pairKey(const QString &a, const QString &b)
{
    const bool aFirst = !canonicallyLess(b, a);
    return (aFirst ? a : b) + QChar(0) + (aFirst ? b : a);
}

} // namespace

SameFileEquivalenceStore &SameFileEquivalenceStore::shared()
{
    static SameFileEquivalenceStore store;
    return store;
}

void SameFileEquivalenceStore::assertThread() const
{
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               "SameFileEquivalenceStore", "used off the main thread");
}

std::optional<std::pair<SameFileEquivalenceStore::Stamp, SameFileEquivalenceStore::Stamp>>
SameFileEquivalenceStore::recordedStamps(const QString &a, const QString &b) const
{
    assertThread();
    const QString x = canonicalText(a), y = canonicalText(b);
    const auto pair = m_pairs.constFind(pairKey(x, y));
    if (pair == m_pairs.cend())
        return std::nullopt;
    const std::optional<Stamp> sa = pair->stampOf(x);
    const std::optional<Stamp> sb = pair->stampOf(y);
    if (!sa || !sb)
        return std::nullopt;
    return std::pair{*sa, *sb};
}

void SameFileEquivalenceStore::recordPair(const QString &a, const Stamp &stampA, const QString &b, const Stamp &stampB)
{
    assertThread();
    const QString x = canonicalText(a), y = canonicalText(b);
    if (x == y)
        return;
    const QString key = pairKey(x, y);
    if (m_pairs.size() >= kMaxPairs && !m_pairs.contains(key))
        return;
    m_pairs.insert(key, PairStamps{x, y, stampA, stampB});
}

std::optional<SameFileEquivalenceStore::Stamp> SameFileEquivalenceStore::PairStamps::stampOf(const QString &path) const
{
    if (path == first)
        return firstStamp;
    if (path == second)
        return secondStamp;
    return std::nullopt;
}

void SameFileEquivalenceStore::clear()
{
    assertThread();
    m_pairs.clear();
}

qsizetype SameFileEquivalenceStore::pairCount() const
{
    return m_pairs.size();
}

} // namespace rc

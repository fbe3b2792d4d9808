#pragma once

#include <QHash>
#include <QList>
#include <QMutex>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace rc {

// A thread-safe cache bounded by its number of entries and by the sum of the
// byte costs its callers state. Over either bound it drops the entries set or
// read longest ago, in batches: at least a fifth of the entry limit when the
// count is over it, a tenth of the entries when only the bytes are.
//
// One mutex guards everything and every operation, eviction included, runs
// wholly inside it; nothing inside the lock calls back into the caller.
template<typename Key, typename Value>
class LRUCache
{
public:
    struct CacheEntry {
        Value value;
        quint64 accessOrder = 0; // distinct per entry; larger is more recent
        qint64 sizeBytes = 0;    // the caller's cost, fixed when set
    };

    struct Item {
        Key key;
        Value value;
        qint64 cost = 0;
    };

    LRUCache(qint64 maxSize, qint64 maxMemoryBytes) : m_maxSize(maxSize), m_maxMemoryBytes(maxMemoryBytes) {}
    LRUCache(const LRUCache &) = delete;
    LRUCache &operator=(const LRUCache &) = delete;

    void setValue(const Key &key, Value value, qint64 cost)
    {
        QMutexLocker lock(&m_lock);
        store(key, std::move(value), cost);
        evict();
    }

    void setValues(QList<Item> items)
    {
        QMutexLocker lock(&m_lock);
        for (Item &item : items)
            store(item.key, std::move(item.value), item.cost);
        evict();
    }

    std::optional<Value> value(const Key &key)
    {
        QMutexLocker lock(&m_lock);
        const auto it = m_cache.find(key);
        if (it == m_cache.end())
            return std::nullopt;
        it->accessOrder = ++m_accessCounter;
        return it->value;
    }

    void removeValue(const Key &key)
    {
        QMutexLocker lock(&m_lock);
        const auto it = m_cache.find(key);
        if (it == m_cache.end())
            return;
        m_currentMemoryBytes -= it->sizeBytes;
        m_cache.erase(it);
    }

    void removeAll()
    {
        QMutexLocker lock(&m_lock);
        m_cache.clear();
        m_accessCounter = 0;
        m_currentMemoryBytes = 0;
    }

    // Every (key, value), in no particular order; not an access.
    QList<std::pair<Key, Value>> allEntries() const
    {
        QMutexLocker lock(&m_lock);
        QList<std::pair<Key, Value>> out;
        out.reserve(m_cache.size());
        for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
            out.append({it.key(), it->value});
        return out;
    }

    // Inspection; none of these counts as an access.
    bool contains(const Key &key) const
    {
        QMutexLocker lock(&m_lock);
        return m_cache.contains(key);
    }
    qsizetype count() const
    {
        QMutexLocker lock(&m_lock);
        return m_cache.size();
    }
    qint64 currentMemoryBytes() const
    {
        QMutexLocker lock(&m_lock);
        return m_currentMemoryBytes;
    }
    quint64 accessCounter() const
    {
        QMutexLocker lock(&m_lock);
        return m_accessCounter;
    }
    qint64 maxSize() const { return m_maxSize; }
    qint64 maxMemoryBytes() const { return m_maxMemoryBytes; }

private:
    void store(const Key &key, Value value, qint64 cost)
    {
        auto it = m_cache.find(key);
        if (it != m_cache.end()) {
            m_currentMemoryBytes -= it->sizeBytes;
            *it = CacheEntry{std::move(value), ++m_accessCounter, cost};
        } else {
            m_cache.insert(key, CacheEntry{std::move(value), ++m_accessCounter, cost});
        }
        m_currentMemoryBytes += cost;
    }

    void evict()
    {
        for (;;) {
            const qint64 n = m_cache.size();
            const qint64 excess = n - m_maxSize;
            qint64 batch;
            if (excess > 0)
                batch = std::max(m_maxSize / 5, excess);
            else if (m_currentMemoryBytes <= m_maxMemoryBytes)
                return;
            else
                batch = std::max<qint64>(n / 10, 1);
            batch = std::min(batch, n);
            if (batch <= 0)
                return;
            removeOldest(batch);
            if (m_currentMemoryBytes <= m_maxMemoryBytes || m_cache.isEmpty())
                return;
        }
    }

    // Removes the `batch` entries with the smallest access stamps. Stamps are
    // distinct, so the batch-th smallest stamp marks exactly that set; a
    // selection finds it in linear time where a full sort would take n log n.
    void removeOldest(qint64 batch)
    {
        if (batch >= m_cache.size()) {
            m_cache.clear();
            m_currentMemoryBytes = 0;
            return;
        }
        m_stamps.clear();
        m_stamps.reserve(size_t(m_cache.size()));
        for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
            m_stamps.push_back(it->accessOrder);
        const auto nth = m_stamps.begin() + (batch - 1);
        std::nth_element(m_stamps.begin(), nth, m_stamps.end());
        const quint64 newestEvicted = *nth;
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (it->accessOrder <= newestEvicted) {
                m_currentMemoryBytes -= it->sizeBytes;
                it = m_cache.erase(it);
            } else {
                ++it;
            }
        }
    }

    mutable QMutex m_lock;
    QHash<Key, CacheEntry> m_cache;
    quint64 m_accessCounter = 0;
    qint64 m_currentMemoryBytes = 0;
    const qint64 m_maxSize;
    const qint64 m_maxMemoryBytes;
    std::vector<quint64> m_stamps; // scratch for eviction, kept to spare an allocation per pass
};

} // namespace rc

#pragma once

#include "core/FastThreadLocal.h"

#include <deque>
#include <vector>

namespace rc::json {

// Where a list's elements are read before the list is made at its size:
// one vector per thread and depth of nesting (a folder's subfolders hold
// folders of their own), kept from list to list. A list grown one element
// at a time was a reallocation and a copy of everything read so far at
// every doubling, and kept up to half its room unused.
template<typename T>
class ListScratch
{
public:
    ListScratch() : m_depth(depth()++)
    {
        if (levels().size() <= m_depth)
            levels().emplace_back();
    }
    ~ListScratch()
    {
        std::vector<T> &items = levels()[m_depth];
        items.clear();
        // Room for a rare very long list is not held on to.
        if (items.capacity() > kKept)
            std::vector<T>().swap(items);
        --depth();
    }
    ListScratch(const ListScratch &) = delete;
    ListScratch &operator=(const ListScratch &) = delete;

    std::vector<T> &items() { return levels()[m_depth]; }

private:
    static constexpr size_t kKept = 4096;
    // A deque: a deeper level added keeps the outer ones where they are.
    static std::deque<std::vector<T>> &levels()
    {
        thread_local std::deque<std::vector<T>> perDepth RC_FAST_THREAD_LOCAL;
        return perDepth;
    }
    static size_t &depth()
    {
        thread_local size_t current RC_FAST_THREAD_LOCAL = 0;
        return current;
    }
    size_t m_depth;
};

} // namespace rc::json

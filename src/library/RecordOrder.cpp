#include "library/RecordOrder.h"

#include "core/UnicodeText.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace rc::FCPLibraryAnalyzer {
namespace {

// How many leading code units a key holds in itself.
constexpr size_t kKeyUnits = 12;

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// A name as the sort sees it: its first twelve UTF-16 code units packed
// into three numbers, so that most comparisons (and those of equal names
// no longer than that) never reach the text itself.
struct Key {
    std::array<quint64, 3> head{};
    std::u16string_view name;
    size_t index = 0;

    Key(std::u16string_view text, size_t at) : name(text), index(at)
    {
        for (size_t unit = 0; unit < kKeyUnits; ++unit)
            head[unit / 4] = (head[unit / 4] << 16) | (unit < text.size() ? quint64(text[unit]) : 0);
    }
};

// QString's own order (UTF-16 code units), then the index. No name holds
// U+0000, so the zero padding of a shorter name sorts it first, as the full
// comparison would.
bool precedes(const Key &a, const Key &b)
{
    if (a.head != b.head)
        return a.head < b.head;
    if (a.name.size() > kKeyUnits || b.name.size() > kKeyUnits) {
        const int rest = a.name.substr(std::min(kKeyUnits, a.name.size()))
                             .compare(b.name.substr(std::min(kKeyUnits, b.name.size())));
        if (rest != 0)
            return rest < 0;
    } else if (a.name.size() != b.name.size()) {
        return a.name.size() < b.name.size();
    }
    return a.index < b.index;
}

std::u16string_view unitsOf(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.constData()), size_t(text.size())};
}

} // namespace

void sortByName(QList<FCPMediaFile> &files)
{
    // Only names with characters beyond ASCII need a normalized copy; the
    // others are their own canonical form and are read where they are.
    std::vector<QString> normalized;
    std::vector<Key> order;
    order.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &name = files.at(i).name;
        if (isAscii(name))
            continue;
        normalized.push_back(canonicalText(name));
    }
    size_t nextNormalized = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &name = files.at(i).name;
        const QString &key = isAscii(name) ? name : normalized[nextNormalized++];
        order.emplace_back(unitsOf(key), size_t(i));
    }
    std::sort(order.begin(), order.end(), precedes);

    // Position `at` takes the record that stood at order[at].index; each
    // cycle of that permutation is followed once, holding the record it
    // started with.
    std::vector<bool> placed(order.size());
    for (size_t start = 0; start < order.size(); ++start) {
        if (placed[start])
            continue;
        placed[start] = true;
        if (order[start].index == start)
            continue;
        FCPMediaFile held = std::move(files[qsizetype(start)]);
        size_t at = start;
        for (;;) {
            const size_t from = order[at].index;
            placed[at] = true;
            if (from == start) {
                files[qsizetype(at)] = std::move(held);
                break;
            }
            files[qsizetype(at)] = std::move(files[qsizetype(from)]);
            at = from;
        }
    }
}

} // namespace rc::FCPLibraryAnalyzer

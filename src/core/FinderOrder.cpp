#include "core/FinderOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace rc {
namespace {

QCollator makeCollator(bool numeric)
{
    // The C locale's collator ignores numeric mode; the numbers-by-value
    // order must hold whatever the process's locale, so C falls back to
    // English (digits and letters sort alike in every Latin locale).
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(numeric);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

int finderCompare(const QString &a, const QString &b)
{
    // One collator per thread: QCollator instances are not meant to be
    // shared across threads.
    thread_local const QCollator collator = makeCollator(true);
    return collator.compare(a, b);
}

QCollatorSortKey finderSortKey(const QString &name)
{
    thread_local const QCollator collator = makeCollator(true);
    return collator.sortKey(name);
}

int localizedCaseInsensitiveCompare(const QString &a, const QString &b)
{
    thread_local const QCollator collator = makeCollator(false);
    return collator.compare(a, b);
}

namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Past this, a run's count would not stay below the places' bytes.
constexpr qsizetype kLongestDigitRun = 120;

} // namespace

std::array<quint8, 128> asciiPlacesInOrder(const QCollator &collator)
{
    std::vector<QString> characters;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        characters.emplace_back(QChar(c));
    std::stable_sort(characters.begin(), characters.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    std::array<quint8, 128> places{};
    quint8 place = 0;
    for (size_t i = 0; i < characters.size(); ++i) {
        if (i == 0 || collator.compare(characters[i - 1], characters[i]) != 0)
            ++place;
        places[characters[i].at(0).unicode()] = place;
    }
    return places;
}

FinderAsciiKeys::FinderAsciiKeys(const QCollator &collator) : m_places(asciiPlacesInOrder(collator))
{
    // A run of digits takes the first digit's place, followed by its value:
    // the digits must stand together, in their order, each in a place that
    // nothing else shares.
    const quint8 zero = m_places[u'0'];
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const bool inDigitPlaces = m_places[c] >= zero && m_places[c] <= zero + 9;
        if (isAsciiDigit(c) ? m_places[c] != zero + (c - u'0') : inDigitPlaces)
            return;
    }
    m_digits = zero;

    // Every name of up to two pieces (a character, or a run of digits with
    // and without leading zeros), ordered by key, must be in the collator's
    // order, neighbour by neighbour, equal exactly where it holds them
    // equal: that catches letters it joins, characters it ignores and
    // digits it does not take by value.
    m_matches = true;
    QStringList pieces{QStringLiteral("0"),  QStringLiteral("00"),  QStringLiteral("1"),
                       QStringLiteral("01"), QStringLiteral("2"),   QStringLiteral("9"),
                       QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("0099")};
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        if (!isAsciiDigit(c))
            pieces.append(QString(QChar(c)));
    }
    QStringList names{QString()};
    for (const QString &first : std::as_const(pieces)) {
        names.append(first);
        for (const QString &second : std::as_const(pieces))
            names.append(first + second);
    }
    std::vector<std::string> keys(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        append(names.at(i), keys[size_t(i)]);
    std::vector<qsizetype> order(size_t(names.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys[size_t(a)] < keys[size_t(b)]; });
    for (size_t i = 1; i < order.size(); ++i) {
        const int expected = compare(keys[size_t(order[i - 1])], keys[size_t(order[i])]);
        const int found = collator.compare(names.at(order[i - 1]), names.at(order[i]));
        if (expected != (found < 0 ? -1 : found > 0 ? 1 : 0)) {
            m_matches = false;
            return;
        }
    }
}

const FinderAsciiKeys &FinderAsciiKeys::forFinderOrder()
{
    static const FinderAsciiKeys keys(makeCollator(true));
    return keys;
}

bool FinderAsciiKeys::append(QStringView name, std::string &out) const
{
    if (!m_matches)
        return false;
    const size_t start = out.size();
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size;) {
        const char16_t c = name[i].unicode();
        if (isAsciiDigit(c)) {
            qsizetype end = i;
            while (end < size && isAsciiDigit(name[end].unicode()))
                ++end;
            if (end - i > kLongestDigitRun) {
                out.resize(start);
                return false;
            }
            qsizetype first = i;
            while (first < end && name[first].unicode() == u'0')
                ++first;
            out.push_back(char(m_digits));
            out.push_back(char(end - first));
            for (qsizetype k = first; k < end; ++k)
                out.push_back(char(name[k].unicode()));
            i = end;
            continue;
        }
        if (c >= 0x80 || m_places[c] == 0) {
            out.resize(start);
            return false;
        }
        out.push_back(char(m_places[c]));
        ++i;
    }
    return true;
}

} // namespace rc

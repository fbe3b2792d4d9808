#include "core/TextCatalog.h"

#include "core/JsonByteScan.h"
#include "core/JsonPullReader.h"
#include "core/JsonStreamCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace rc {
namespace {

using Table = QHash<QString, QString>;

Table decodeAll(const QByteArray &bytes)
{
    Table table;
    // Straight from the text when it is a flat object of texts; any other
    // text through the tree, which leaves out what is not a text.
    json::PullReader in(bytes);
    // Room for every entry at once (a text takes about fifty bytes of the
    // file).
    table.reserve(bytes.size() / 48);
    if (json::StreamCodec<Table>::read(in, table) && in.atEnd())
        return table;
    table.clear();
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    return table;
}

bool isLineSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

const char *skipLineSpace(const char *p, const char *end)
{
    while (p != end && isLineSpace(*p))
        ++p;
    return p;
}

// The closing quote of the string whose opening quote is at `quote`, or
// nullptr when the string does not end before `end`; `escaped` tells whether
// it holds an escape.
const char *closingQuote(const char *quote, const char *end, bool &escaped)
{
    escaped = false;
    const char *p = quote + 1;
    for (;;) {
        p = json::stringStop<false>(p, end);
        if (p == end)
            return nullptr;
        if (*p == '"')
            return p;
        escaped = true;
        if (end - p < 2)
            return nullptr;
        p += 2;
    }
}

// One `"key": "text",` on the line [begin, end), white space around it and
// the comma optional. entryKey() reads the key alone (what halving compares);
// entryLine() the whole line, nullopt for a line of any other form.
struct EntryLine {
    const char *keyQuote = nullptr;
    const char *keyEnd = nullptr; // its closing quote
    bool keyEscaped = false;
    const char *textQuote = nullptr;
    const char *textEnd = nullptr;
};

std::optional<EntryLine> entryKey(const char *begin, const char *end)
{
    EntryLine line;
    const char *p = skipLineSpace(begin, end);
    if (p == end || *p != '"')
        return std::nullopt;
    line.keyQuote = p;
    line.keyEnd = closingQuote(p, end, line.keyEscaped);
    if (!line.keyEnd)
        return std::nullopt;
    return line;
}

std::optional<EntryLine> entryLine(const char *begin, const char *end)
{
    std::optional<EntryLine> line = entryKey(begin, end);
    if (!line)
        return std::nullopt;
    const char *p = skipLineSpace(line->keyEnd + 1, end);
    if (p == end || *p != ':')
        return std::nullopt;
    p = skipLineSpace(p + 1, end);
    if (p == end || *p != '"')
        return std::nullopt;
    line->textQuote = p;
    bool textEscaped = false;
    line->textEnd = closingQuote(p, end, textEscaped);
    if (!line->textEnd)
        return std::nullopt;
    p = skipLineSpace(line->textEnd + 1, end);
    if (p != end && *p == ',')
        p = skipLineSpace(p + 1, end);
    if (p != end)
        return std::nullopt;
    return line;
}

// A line's key as UTF-8: its bytes when it holds no escape, else decoded.
std::optional<QByteArray> keyBytes(const EntryLine &line)
{
    if (!line.keyEscaped)
        return QByteArray::fromRawData(line.keyQuote + 1, line.keyEnd - line.keyQuote - 1);
    json::PullReader in(line.keyQuote, line.keyEnd + 1);
    QString key;
    if (!in.readString(key))
        return std::nullopt;
    return key.toUtf8();
}

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype shared = std::min(a.size(), b.size());
    // (An empty view may have no data at all.)
    if (const int common = shared > 0 ? std::memcmp(a.data(), b.data(), size_t(shared)) : 0; common != 0)
        return common;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The whole text is "{", the entry lines, then "}": white space aside, the
// first line holds only the brace that opens and the last only the one that
// closes.
bool laidOutInLines(const QByteArray &bytes, qsizetype &entriesBegin, qsizetype &entriesEnd)
{
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    const char *firstBreak = static_cast<const char *>(std::memchr(begin, '\n', size_t(bytes.size())));
    if (!firstBreak)
        return false;
    const char *p = skipLineSpace(begin, firstBreak);
    if (p == firstBreak || *p != '{' || skipLineSpace(p + 1, firstBreak) != firstBreak)
        return false;
    const char *last = end;
    while (last != firstBreak && (isLineSpace(last[-1]) || last[-1] == '\n'))
        --last;
    if (last == firstBreak || last[-1] != '}')
        return false;
    const char *closing = last - 1;
    const char *lastBreak = static_cast<const char *>(memrchr(firstBreak, '\n', size_t(closing - firstBreak)));
    if (skipLineSpace(lastBreak + 1, closing) != closing)
        return false;
    entriesBegin = firstBreak + 1 - begin;
    entriesEnd = lastBreak + 1 - begin;
    return true;
}

} // namespace

TextCatalog::TextCatalog(QByteArray bytes) : m_bytes(std::move(bytes))
{
    m_laidOutInLines = laidOutInLines(m_bytes, m_entriesBegin, m_entriesEnd);
    if (!m_laidOutInLines)
        m_entriesBegin = m_entriesEnd = 0;
}

std::optional<QString> TextCatalog::text(const QString &key) const
{
    QString found;
    switch (halve(key.toUtf8(), found)) {
    case Halving::found:
        return found;
    case Halving::notFound:
        // A key that is not there is asked for too (a text already in the
        // user's language): in a file whose lines are all entries in key
        // order halving is sure of it, which a look at each line once tells.
        if (inKeyOrder())
            return std::nullopt;
        break;
    case Halving::cannotTell:
        break;
    }
    const Table &all = table();
    const auto it = all.constFind(key);
    if (it == all.constEnd())
        return std::nullopt;
    return *it;
}

TextCatalog::Halving TextCatalog::halve(QByteArrayView key, QString &text) const
{
    const char *base = m_bytes.constData();
    qsizetype low = m_entriesBegin;
    qsizetype high = m_entriesEnd;
    // Both ends are line starts; each step reads the line around the middle.
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        const char *previousBreak = static_cast<const char *>(memrchr(base + low, '\n', size_t(middle - low)));
        const char *lineBegin = previousBreak ? previousBreak + 1 : base + low;
        const char *lineEnd = static_cast<const char *>(std::memchr(lineBegin, '\n', size_t(base + high - lineBegin)));
        if (!lineEnd)
            lineEnd = base + high;
        const std::optional<EntryLine> lineKeyAt = entryKey(lineBegin, lineEnd);
        if (!lineKeyAt)
            return Halving::cannotTell;
        const std::optional<QByteArray> lineKey = keyBytes(*lineKeyAt);
        if (!lineKey)
            return Halving::cannotTell;
        const int order = compareBytes(*lineKey, key);
        if (order < 0) {
            low = lineEnd + 1 - base;
        } else if (order > 0) {
            high = lineBegin - base;
        } else {
            // The whole file gives a key listed twice the text of its last
            // entry; in key order the two are neighbours.
            const char *next = lineEnd + 1;
            const char *entriesEnd = base + m_entriesEnd;
            if (next < entriesEnd) {
                const char *nextEnd = static_cast<const char *>(std::memchr(next, '\n', size_t(entriesEnd - next)));
                const std::optional<EntryLine> following = entryKey(next, nextEnd ? nextEnd : entriesEnd);
                const std::optional<QByteArray> followingKey = following ? keyBytes(*following) : std::nullopt;
                if (!followingKey || compareBytes(*followingKey, key) == 0)
                    return Halving::cannotTell;
            }
            const std::optional<EntryLine> line = entryLine(lineBegin, lineEnd);
            if (!line)
                return Halving::cannotTell;
            json::PullReader in(line->textQuote, line->textEnd + 1);
            return in.readString(text) ? Halving::found : Halving::cannotTell;
        }
    }
    return Halving::notFound;
}

bool TextCatalog::inKeyOrder() const
{
    std::call_once(m_orderOnce, [this] {
        const char *p = m_bytes.constData() + m_entriesBegin;
        const char *end = m_bytes.constData() + m_entriesEnd;
        std::optional<QByteArray> previous;
        if (!m_laidOutInLines)
            return;
        while (p < end) {
            const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!lineEnd)
                lineEnd = end;
            const std::optional<EntryLine> line = entryLine(p, lineEnd);
            std::optional<QByteArray> key = line ? keyBytes(*line) : std::nullopt;
            if (!key || (previous && compareBytes(*previous, *key) >= 0))
                return;
            previous = std::move(key);
            p = lineEnd + 1;
        }
        m_inKeyOrder = true;
    });
    return m_inKeyOrder;
}

const QHash<QString, QString> &TextCatalog::table() const
{
    std::call_once(m_tableOnce, [this] { m_table = decodeAll(m_bytes); });
    return m_table;
}

} // namespace rc

#include "platform/PropertyListShape.h"

#include <cstring>
#include <vector>

namespace rc::platform::plistshape {
namespace {

constexpr qsizetype kTrailerBytes = 32;
constexpr qsizetype kHeaderBytes = 8;

quint64 readBigEndian(const unsigned char *p, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Reads the binary list's tables; every offset is checked against the
// region it must lie in before anything is read through it.
class BinaryList
{
public:
    BinaryList(const unsigned char *data, qsizetype length) : m_data(data), m_length(quint64(length)) {}

    std::optional<PropertyListError> readTrailer()
    {
        if (m_length < quint64(kHeaderBytes + kTrailerBytes))
            return PropertyListError::malformed;
        const unsigned char *t = m_data + m_length - kTrailerBytes;
        m_offsetSize = t[6];
        m_refSize = t[7];
        m_objectCount = readBigEndian(t + 8, 8);
        m_top = readBigEndian(t + 16, 8);
        m_tableOffset = readBigEndian(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return PropertyListError::malformed;
        const quint64 tableEnd = m_length - kTrailerBytes;
        if (m_objectCount == 0 || m_top >= m_objectCount || m_tableOffset < quint64(kHeaderBytes)
            || m_tableOffset > tableEnd)
            return PropertyListError::malformed;
        if (m_objectCount > (tableEnd - m_tableOffset) / m_offsetSize)
            return PropertyListError::malformed;
        if (m_objectCount > quint64(kMaxExpandedNodes))
            return PropertyListError::tooLarge;
        return std::nullopt;
    }

    quint64 objectCount() const { return m_objectCount; }
    quint64 top() const { return m_top; }

    // The references a container holds (none for other objects), as the
    // position of its first reference and their number; nothing when the
    // object or its references do not lie inside the object area, or for a
    // UTF-16 string holding U+0000: libplist 2.2 asserts (aborts the
    // process) when it hands out such a string or dictionary key.
    struct Children {
        quint64 first = 0;
        quint64 count = 0;
    };
    std::optional<Children> children(quint64 index) const
    {
        const quint64 offset = readBigEndian(m_data + m_tableOffset + index * m_offsetSize, m_offsetSize);
        if (offset < quint64(kHeaderBytes) || offset >= m_tableOffset)
            return std::nullopt;
        const unsigned marker = m_data[offset];
        const unsigned kind = marker >> 4;
        const bool container = kind == 0xA || kind == 0xC || kind == 0xD;
        if (!container && kind != 0x6)
            return Children{};
        quint64 count = marker & 0x0F;
        quint64 position = offset + 1;
        if (count == 0x0F) {
            // The count follows as an integer object: 0x1n, then 2^n bytes.
            if (position >= m_tableOffset || (m_data[position] >> 4) != 0x1)
                return std::nullopt;
            const int width = 1 << (m_data[position] & 0x0F);
            if (width > 8 || m_tableOffset - position - 1 < quint64(width))
                return std::nullopt;
            count = readBigEndian(m_data + position + 1, width);
            position += 1 + quint64(width);
        }
        if (!container) {
            if (count > (m_tableOffset - position) / 2)
                return std::nullopt;
            for (quint64 i = 0; i < count; ++i)
                if (m_data[position + 2 * i] == 0 && m_data[position + 2 * i + 1] == 0)
                    return std::nullopt;
            return Children{};
        }
        const quint64 refs = kind == 0xD ? 2 : 1;
        const quint64 room = (m_tableOffset - position) / m_refSize;
        if (count > room / refs)
            return std::nullopt;
        return Children{position, count * refs};
    }

    quint64 reference(quint64 position, quint64 i) const
    {
        return readBigEndian(m_data + position + i * m_refSize, m_refSize);
    }

private:
    const unsigned char *m_data;
    quint64 m_length;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    quint64 m_tableOffset = 0;
};

} // namespace

bool isBinary(const char *data, qsizetype length)
{
    return length >= 8 && std::memcmp(data, "bplist00", 8) == 0;
}

std::optional<PropertyListError> checkBinary(const char *data, qsizetype length, int maxDepth)
{
    BinaryList list(reinterpret_cast<const unsigned char *>(data), length);
    if (auto error = list.readTrailer())
        return error;

    // Depth-first over the object graph without recursion. A node's depth
    // and expanded size are kept once it is finished, so a shared object is
    // measured once however often it is referenced.
    enum State : unsigned char { unseen, open, done };
    const auto count = size_t(list.objectCount());
    std::vector<State> state(count, unseen);
    std::vector<int> depth(count, 0);
    std::vector<qint64> nodes(count, 0);
    struct Frame {
        quint64 index;
        BinaryList::Children children;
        quint64 next = 0;
    };
    std::vector<Frame> stack;

    auto enter = [&](quint64 index) -> std::optional<PropertyListError> {
        const auto children = list.children(index);
        if (!children)
            return PropertyListError::malformed;
        state[index] = open;
        stack.push_back({index, *children});
        if (int(stack.size()) > maxDepth + 1)
            return PropertyListError::tooDeep;
        return std::nullopt;
    };
    if (auto error = enter(list.top()))
        return error;
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next < frame.children.count) {
            const quint64 child = list.reference(frame.children.first, frame.next++);
            if (child >= list.objectCount() || state[child] == open)
                return PropertyListError::malformed; // out of range, or a cycle
            if (state[child] == unseen) {
                if (auto error = enter(child))
                    return error;
            }
            continue;
        }
        int d = 0;
        qint64 n = 1;
        for (quint64 i = 0; i < frame.children.count; ++i) {
            const quint64 child = list.reference(frame.children.first, i);
            d = std::max(d, depth[child] + 1);
            n = std::min(n + nodes[child], kMaxExpandedNodes + 1);
        }
        if (d > maxDepth)
            return PropertyListError::tooDeep;
        if (n > kMaxExpandedNodes)
            return PropertyListError::tooLarge;
        depth[frame.index] = d;
        nodes[frame.index] = n;
        state[frame.index] = done;
        stack.pop_back();
    }
    return std::nullopt;
}

std::optional<PropertyListError> checkXml(const char *data, qsizetype length, int maxDepth)
{
    // Counts element nesting: every open tag that is not self-closing goes
    // one level down, every end tag one up. Comments, processing
    // instructions, declarations and CDATA are passed over whole; a quoted
    // attribute value may hold '>'. The outer <plist> element is one level,
    // and so is a leaf such as <string>.
    const char *p = data;
    const char *end = data + length;
    auto skipPast = [&](const char *from, const char *token) -> const char * {
        const size_t n = std::strlen(token);
        for (const char *q = from; q + n <= end; ++q)
            if (std::memcmp(q, token, n) == 0)
                return q + n;
        return end;
    };
    int level = 0;
    while (p < end) {
        const char *lt = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
        if (!lt)
            break;
        const qsizetype left = end - lt;
        if (left >= 4 && std::memcmp(lt, "<!--", 4) == 0) {
            p = skipPast(lt + 4, "-->");
            continue;
        }
        if (left >= 9 && std::memcmp(lt, "<![CDATA[", 9) == 0) {
            p = skipPast(lt + 9, "]]>");
            continue;
        }
        const bool closing = left >= 2 && lt[1] == '/';
        const bool special = left >= 2 && (lt[1] == '?' || lt[1] == '!');
        const char *q = lt + 1;
        char quote = 0;
        for (; q < end; ++q) {
            if (quote) {
                if (*q == quote)
                    quote = 0;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (*q == '>') {
                break;
            }
        }
        if (q >= end)
            break; // unterminated tag: libplist refuses it as it is
        const bool selfClosing = q[-1] == '/';
        if (!special) {
            if (closing)
                --level;
            else if (!selfClosing && ++level > maxDepth + 2)
                return PropertyListError::tooDeep;
        }
        p = q + 1;
    }
    return std::nullopt;
}

} // namespace rc::platform::plistshape

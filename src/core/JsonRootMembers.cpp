#include "core/JsonRootMembers.h"

#include "core/JsonByteScan.h"

#include <array>

namespace rc::json {
namespace {

// What a byte outside strings means to the framing.
enum ByteClass : unsigned char { Plain, Quote, Open, CloseBrace, CloseBracket, Comma };

constexpr std::array<unsigned char, 256> byteClasses()
{
    std::array<unsigned char, 256> classes{};
    classes['"'] = Quote;
    classes['{'] = Open;
    classes['['] = Open;
    classes['}'] = CloseBrace;
    classes[']'] = CloseBracket;
    classes[','] = Comma;
    return classes;
}
constexpr std::array<unsigned char, 256> kByteClasses = byteClasses();

} // namespace

void RootMemberSplitter::scan(const char *text, qsizetype size, QList<Member> &found)
{
    const char *const begin = text;
    const char *const end = text + size;
    const char *p = begin + m_pos;
    m_stalled = false;
    while (p != end && !m_stalled) {
        switch (m_state) {
        case State::BeforeRoot:
            if (isSpace(*p)) {
                ++p;
            } else if (*p == '{') {
                ++p;
                m_state = State::FirstMember;
            } else {
                m_state = State::Broken;
            }
            break;
        case State::FirstMember:
            if (isSpace(*p)) {
                ++p;
            } else if (*p == '}') {
                ++p;
                m_state = State::AfterRoot;
            } else {
                m_memberBegin = p - begin;
                m_depth = 0;
                m_inString = false;
                m_state = State::Member;
            }
            break;
        case State::Member:
            p = scanMember(begin, p, end, found);
            break;
        case State::AfterRoot:
            if (!isSpace(*p))
                m_state = State::Broken;
            else
                ++p;
            break;
        case State::Broken:
            m_pos = p - begin;
            return;
        }
    }
    m_pos = p - begin;
}

// The hot loop: a member's text is almost all of the file.
const char *RootMemberSplitter::scanMember(const char *begin, const char *p, const char *end, QList<Member> &found)
{
    for (;;) {
        if (m_inString) {
            p = stringStop<false>(p, end);
            if (p == end)
                return p;
            if (*p == '\\') {
                // The escaped byte may not be here yet: look again from the
                // backslash next time.
                if (end - p < 2) {
                    m_stalled = true;
                    return p;
                }
                p += 2;
                continue;
            }
            m_inString = false;
            ++p;
        }
        unsigned char c = Plain;
        while (p != end && (c = kByteClasses[static_cast<unsigned char>(*p)]) == Plain)
            ++p;
        if (p == end)
            return p;
        switch (c) {
        case Quote:
            m_inString = true;
            break;
        case Open:
            ++m_depth;
            break;
        case CloseBracket:
            if (m_depth == 0) {
                m_state = State::Broken;
                return p;
            }
            --m_depth;
            break;
        case CloseBrace:
            if (m_depth == 0) {
                found.append({m_memberBegin, p - begin});
                m_state = State::AfterRoot;
                return p + 1;
            }
            --m_depth;
            break;
        case Comma:
            if (m_depth == 0) {
                found.append({m_memberBegin, p - begin});
                m_memberBegin = p + 1 - begin;
            }
            break;
        }
        ++p;
    }
}

void RootMemberSplitter::rebase(qsizetype count)
{
    m_pos -= count;
    m_memberBegin -= count;
}

} // namespace rc::json

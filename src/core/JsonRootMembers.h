#pragma once

// Finds where each member of a root object begins and ends while the text
// comes in piece by piece, without reading any value: strings (with their
// escapes) are stepped over and a member ends at the first comma or closing
// brace outside strings at its own depth. So the members of a large file can
// be handed to other threads, each read on its own by a PullReader.
//
// Only the framing is looked at. The text of a member is valid JSON or not
// for its reader to find out; if every member's text reads whole, the file
// as a whole was valid JSON, since the members and the framing between them
// make up the whole text.

#include <QList>
#include <QtGlobal>

namespace rc::json {

class RootMemberSplitter
{
public:
    // A member's text `"key" : value`, with any white space around it, as
    // offsets into the caller's buffer.
    struct Member {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    // Goes on from where the last call stopped through the buffer's bytes
    // [0, size), which hold everything since the last rebase(); appends the
    // members that end in it to `found`.
    void scan(const char *text, qsizetype size, QList<Member> &found);
    // The caller dropped the first `count` bytes of its buffer (never any of
    // the member being scanned).
    void rebase(qsizetype count);

    // Not a root object with members (garbage, a byte-order mark, a stray
    // bracket, text after the root).
    bool broken() const { return m_state == State::Broken; }
    // The root has closed and only white space followed so far.
    bool closed() const { return m_state == State::AfterRoot; }
    // The first byte the caller must keep: where the open member began.
    qsizetype keepFrom() const { return m_state == State::Member ? m_memberBegin : m_pos; }

private:
    enum class State { BeforeRoot, FirstMember, Member, AfterRoot, Broken };
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    const char *scanMember(const char *begin, const char *p, const char *end, QList<Member> &found);

    State m_state = State::BeforeRoot;
    qsizetype m_pos = 0;
    qsizetype m_memberBegin = 0;
    int m_depth = 0; // inside the member's value
    bool m_inString = false;
    bool m_stalled = false; // at a backslash whose escaped byte is still to come
};

} // namespace rc::json

#pragma once

// Reading one streamed object's members in any order, by key.

#include "core/JsonStreamContainerCodec.h"

namespace rc::json {

// ---- reading records ---------------------------------------------------------------

// The members of one record's object, with ObjectReader's rules: missing or
// null reads as absent, a present member of the wrong type fails the record,
// unknown members are skipped, and a key given twice counts with its last
// value. `names` lists the record's keys; the index of the current member's
// key picks the field. Files written by the streaming or the tree writer
// list the keys in sorted order, so the names are best listed sorted too:
// then each key is found at the first try.
class MemberReader
{
public:
    template<size_t N>
    MemberReader(PullReader &in, const std::array<std::string_view, N> &names)
        : m_in(in), m_names(names.data()), m_count(int(N))
    {
        static_assert(N <= 64);
        m_failed = !in.beginObject();
        m_closed = m_failed;
    }

    // The next member the record knows (its index in `names`); false at the
    // end of the object or once the record has failed (the rest of the
    // object is then skipped).
    bool next();
    int index() const { return m_index; }

    template<typename T>
    void required(T &field)
    {
        if (takeNull()) {
            m_present &= ~bit();
            return;
        }
        if (StreamCodec<T>::read(m_in, field))
            m_present |= bit();
        else
            m_failed = true;
    }
    template<typename T>
    void optional(std::optional<T> &field)
    {
        if (takeNull()) {
            field.reset();
            return;
        }
        T value{};
        if (StreamCodec<T>::read(m_in, value))
            field = std::move(value);
        else
            m_failed = true;
    }
    template<typename T>
    void withDefault(T &field, T fallback)
    {
        if (takeNull()) {
            field = std::move(fallback);
            return;
        }
        if (!StreamCodec<T>::read(m_in, field))
            m_failed = true;
    }
    // A member the record looks at only in some cases: whether it decodes,
    // without failing the record. Null or missing gives false.
    template<typename T>
    bool attempt(T &field)
    {
        if (takeNull())
            return false;
        return StreamCodec<T>::read(m_in, field);
    }

    // A member the record writes but does not read back.
    void skip() { m_in.skipValue(); }

    void fail() { m_failed = true; }
    bool failed() const { return m_failed || m_in.syntaxError(); }
    bool has(int index) const { return m_present & (quint64(1) << index); }
    // After the loop: nothing failed and every member of `requiredMask`
    // (bit i for names[i]) was there.
    bool finish(quint64 requiredMask) const { return !failed() && (m_present & requiredMask) == requiredMask; }

    template<typename... I>
    static constexpr quint64 mask(I... indices)
    {
        return ((quint64(1) << int(indices)) | ... | 0);
    }

private:
    quint64 bit() const { return quint64(1) << m_index; }
    bool takeNull();
    int find(QByteArrayView key);

    PullReader &m_in;
    const std::string_view *m_names;
    int m_count;
    int m_hint = 0;
    int m_index = -1;
    bool m_first = true;
    bool m_failed = false;
    bool m_closed = false;
    quint64 m_present = 0;
};

} // namespace rc::json

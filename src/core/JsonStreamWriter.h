#pragma once

// Compact JSON appended straight into one buffer, with no QJsonObject tree
// in between: the bytes are those QJsonDocument::Compact writes for the tree
// of the same values (members in key order, Qt's escapes and number forms,
// the shared coder's dates, UUIDs, Base64 and file URLs). The tree form stays
// the reference; tests hold this writer to it.

#include "core/JsonCoding.h"

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>
#include <QUuid>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace rc::json {

class StreamWriter
{
public:
    // Appends after what `out` already holds. The writer keeps its own
    // cursor into the buffer (small pieces are the hot path: a QByteArray
    // call per piece costs more than the piece); `out` holds exactly the
    // text written once finish() ran or the writer is gone.
    explicit StreamWriter(QByteArray &out);
    ~StreamWriter() { finish(); }
    StreamWriter(const StreamWriter &) = delete;
    StreamWriter &operator=(const StreamWriter &) = delete;

    void finish();
    // Offsets count from the start of the buffer.
    qsizetype size() const { return m_p - m_begin; }
    const char *data() const { return m_begin; }
    void truncate(qsizetype size) { m_p = m_begin + size; }

    // A number that is not finite cannot be written: the writer goes on (so
    // callers need no checks) and the text is to be thrown away. The tree
    // encoder then names the member.
    bool failed() const { return m_failed; }

    // Room for `n` more bytes at the cursor; advance() past what was put.
    char *reserve(qsizetype n)
    {
        if (m_end - m_p < n)
            grow(n);
        return m_p;
    }
    void advance(char *end) { m_p = end; }

    void append(char c)
    {
        reserve(1);
        *m_p++ = c;
    }
    void append(const char *text, qsizetype size);

    void writeNull() { append("null", 4); }
    void writeBool(bool v) { v ? append("true", 4) : append("false", 5); }
    void writeInteger(qint64 v);
    void writeDouble(double v);
    void writeString(QStringView text);
    // Text known to be ASCII without characters that need escapes.
    void writePlainAscii(QLatin1StringView text);
    void writeDate(const QDateTime &date);
    void writeUuid(const QUuid &uuid);
    void writeFileURL(const QString &path);
    void writeBase64(const QByteArray &data);
    // Any value through its tree (records without a streaming form).
    void writeTree(const QJsonValue &value);

private:
    void grow(qsizetype n);

    // "YYYY-MM-DD" of the day writeDate wrote last, when it has that form.
    struct DayText {
        qint64 days = std::numeric_limits<qint64>::min();
        bool inRange = false;
        char text[10];
    };

    QByteArray &m_out;
    char *m_begin = nullptr;
    char *m_p = nullptr;
    char *m_end = nullptr;
    bool m_failed = false;
    DayText m_lastDay;
};

// One object's members, put in key order. Records list their members sorted
// (the order QJsonObject keeps); a member put out of order, or a key put
// twice, is still written as the tree would hold it: end() then sorts the
// members and keeps the last value of a key. Keys are ASCII literals.
class StreamObject
{
public:
    explicit StreamObject(StreamWriter &out);
    StreamObject(const StreamObject &) = delete;
    StreamObject &operator=(const StreamObject &) = delete;

    template<typename T, size_t N>
    StreamObject &put(const char (&key)[N], const T &value);
    template<typename T, size_t N>
    StreamObject &put(const char (&key)[N], const std::optional<T> &value)
    {
        if (value)
            put(key, *value);
        return *this;
    }

    // Writes the closing brace; must be called once.
    void end();

    StreamWriter &writer() { return m_out; }

private:
    struct Member {
        QLatin1StringView key;
        qsizetype begin; // offset of the key's opening quote
    };

    void beginMember(QLatin1StringView key);
    void reorder();

    static bool keyLess(QLatin1StringView a, QLatin1StringView b)
    {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i)
            if (a.data()[i] != b.data()[i])
                return static_cast<unsigned char>(a.data()[i]) < static_cast<unsigned char>(b.data()[i]);
        return a.size() < b.size();
    }

    StreamWriter &m_out;
    qsizetype m_start;
    bool m_ordered = true;
    QVarLengthArray<Member, 24> m_members;
};

} // namespace rc::json

#pragma once

// Reads JSON text value by value, straight into records, without building a
// QJsonValue tree. It accepts strict JSON only (RFC 8259 with Qt's UTF-8
// rules); Qt's parser also takes a few lenient forms ("1.", ".5", "\q", a
// byte-order mark). Whatever this reader refuses, callers hand to the tree
// path, which then gives Qt's result and Qt's error text: the two paths never
// disagree on a text, they only differ in speed.
//
// Every read consumes exactly one value, also when it gives false because the
// value is not of the asked type ("not this type": the reader stays usable);
// after a syntax error (sticky) every read gives false.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace rc::json {

class PullReader
{
public:
    enum class Kind { Object, Array, String, Number, True, False, Null, Invalid };

    PullReader(const char *begin, const char *end) : m_begin(begin), m_p(begin), m_end(end) {}
    explicit PullReader(QByteArrayView bytes) : PullReader(bytes.data(), bytes.data() + bytes.size()) {}

    bool syntaxError() const { return m_error; }
    // The text ended inside a value (the caller may have more of it).
    bool truncated() const { return m_truncated; }
    const char *position() const { return m_p; }
    qsizetype offset() const { return m_p - m_begin; }

    // The kind of the next value, white space skipped; Invalid at an error
    // or at the end of the text.
    Kind peek();
    // Only white space is left.
    bool atEnd();

    bool readBool(bool &out);
    // An integer, or a number with an integral value within 64 bits (as the
    // tree path takes them: 1.0 and 1e3 are integers).
    bool readInteger(qint64 &out);
    bool readDouble(double &out);
    bool readString(QString &out);
    // Plain ASCII text into `out`, in its own buffer when that is large
    // enough and not shared.
    static void assignAscii(QString &out, QByteArrayView text);

    // A string's text for the value forms that look at bytes (dates, UUIDs,
    // file URLs): `ascii` points into the text when the string is plain ASCII
    // without escapes; otherwise `text` holds it decoded.
    struct StringRef {
        QByteArrayView ascii;
        QString text;
        bool isAscii = false;
        QString toString() const { return isAscii ? QString::fromLatin1(ascii.data(), ascii.size()) : text; }
    };
    bool readStringRef(StringRef &out);

    void skipValue();

    // Objects: beginObject() takes the '{' (false, the value consumed, when
    // the value is no object); each nextMember() then gives the next key
    // with its ':' taken, or false at the closing '}' (taken) or an error.
    // `first` belongs to the caller, one per open object, starting true.
    // The key is its UTF-8 bytes, valid until the next read.
    bool beginObject();
    bool nextMember(bool &first, QByteArrayView &key);
    bool beginArray();
    bool nextElement(bool &first);

    // The tree of the value text [begin, end), parsed by Qt (bare scalars
    // too): the reference the streaming forms fall back to.
    static std::optional<QJsonValue> treeOf(const char *begin, const char *end);

    // Marks the text as broken (a form this reader does not take).
    void failSyntax() { m_error = true; }

private:
    static constexpr int kMaxDepth = 512; // deeper texts go to Qt's parser (it takes 1024)

    // False at the end of the text.
    bool skipSpace()
    {
        while (m_p != m_end && isSpace(*m_p))
            ++m_p;
        return m_p != m_end;
    }
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    bool expectLiteral(const char *word, qsizetype size);
    // The number at m_p: its end and whether it is written as an integer.
    bool scanNumber(const char *&end, bool &isInteger);
    // One digit or more at p, taken; else the text is broken or ends there.
    bool takeDigits(const char *&p);
    bool parseInteger(const char *begin, const char *end, qint64 &out) const;
    bool readStringSlow(const char *contents, QString &out);
    // The string at m_p (its opening quote) when it is plain ASCII without
    // escapes, taken; otherwise nothing is taken.
    bool takePlainString(QByteArrayView &text);
    bool readKey(QByteArrayView &key);
    // The next value's number text, taken; false (the value consumed) when
    // it is no number or is broken.
    struct NumberText {
        const char *begin = nullptr;
        const char *end = nullptr;
        bool isInteger = false;
    };
    bool takeNumber(NumberText &number);
    // Its value as a double; a number out of the double range breaks the text.
    bool numberAsDouble(const NumberText &number, double &out);
    // The '{' or '[' of the next value, taken when the value is of `kind`.
    bool enter(Kind kind);
    // Before the next item of the open object or array: a comma, unless it
    // is the first; false at the closing `close` (taken) or an error.
    bool nextItem(bool &first, char close);
    void truncate();

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    int m_depth = 0;
    bool m_error = false;
    bool m_truncated = false;
    QString m_scratch;
    QByteArray m_keyScratch;
};

inline PullReader::Kind PullReader::peek()
{
    if (m_error)
        return Kind::Invalid;
    if (!skipSpace())
        return Kind::Invalid;
    switch (*m_p) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't': return Kind::True;
    case 'f': return Kind::False;
    case 'n': return Kind::Null;
    case '-':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return Kind::Number;
    default:
        return Kind::Invalid;
    }
}

} // namespace rc::json

#pragma once

// Decoding of NSKeyedArchiver archives (a property list whose "$objects"
// table holds an object graph linked by UIDs). Archives come from the
// editor's databases and from whatever a user copies into a library, so the
// decoder trusts nothing: a size cap, a class allow-list, a depth cap, a cap
// on decode steps, and refusal of out-of-range and cyclic references. Any
// failure gives an error value; nothing throws or asserts.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>
#include <variant>

namespace rc::platform {

struct ArchivedEntry;

// One decoded value. Containers are shared immutably, so copying a decoded
// tree (also between threads) costs a reference count.
class ArchivedValue
{
public:
    enum class Kind { null, boolean, integer, real, string, data, date, url, uuid, array, dictionary };

    ArchivedValue() = default; // the NSNull object
    static ArchivedValue fromBool(bool value);
    static ArchivedValue fromInteger(qint64 value);
    static ArchivedValue fromReal(double value);
    static ArchivedValue fromString(const QString &value);
    static ArchivedValue fromData(const QByteArray &value);
    static ArchivedValue fromDate(const QDateTime &value);
    static ArchivedValue fromUrl(const QUrl &value);
    static ArchivedValue fromUuid(const QUuid &value);
    static ArchivedValue fromArray(QList<ArchivedValue> elements);
    // Entries in archive order; keys need not be texts.
    static ArchivedValue fromDictionary(QList<ArchivedEntry> entries);
    // Shorthand for the common dictionary with text keys, in the given order.
    static ArchivedValue fromStringKeyed(const QList<std::pair<QString, ArchivedValue>> &entries);

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::null; }
    bool isString() const { return kind() == Kind::string; }

    // Each accessor gives the payload of its own kind and nothing (or an
    // empty container) for any other kind.
    std::optional<bool> toBool() const;
    std::optional<qint64> toInteger() const;
    std::optional<double> toReal() const;
    std::optional<QString> toString() const;
    std::optional<QByteArray> toData() const;
    std::optional<QDateTime> toDate() const;
    std::optional<QUrl> toUrl() const;
    std::optional<QUuid> toUuid() const;
    const QList<ArchivedValue> &arrayElements() const;
    const QList<ArchivedEntry> &dictionaryEntries() const;

    // The value of the last entry whose key is this text; nothing when the
    // value is not a dictionary or has no such entry.
    const ArchivedValue *value(const QString &key) const;

    bool operator==(const ArchivedValue &other) const;

private:
    using Array = std::shared_ptr<const QList<ArchivedValue>>;
    using Entries = std::shared_ptr<const QList<ArchivedEntry>>;

    template<typename T>
    static ArchivedValue holding(T payload)
    {
        ArchivedValue v;
        v.m_value.template emplace<T>(std::move(payload));
        return v;
    }

    // The index of each alternative is its Kind.
    std::variant<std::monostate, bool, qint64, double, QString, QByteArray, QDateTime, QUrl, QUuid, Array, Entries>
        m_value;
};

struct ArchivedEntry {
    ArchivedValue key;
    ArchivedValue value;
    bool operator==(const ArchivedEntry &other) const = default;
};

enum class KeyedArchiveError {
    tooLarge,         // input above the size cap, refused unparsed
    notPropertyList,  // not a (complete) property list
    notKeyedArchive,  // wrong $archiver, $version, $objects or $top
    badReference,     // a UID outside $objects, or a field that must be a UID and is not
    cycle,            // an object reached again on its own decode path
    tooDeep,          // nesting beyond the depth cap
    tooManySteps,     // fan-out beyond the step cap
    disallowedClass,  // an object whose class is not allowed or not understood
    malformedObject,  // an object of an allowed class with fields of the wrong shape
    nilRoot,          // the top object is nil
};

QString keyedArchiveErrorText(KeyedArchiveError error);

struct KeyedArchiveOptions {
    // Archived class names the decoder may dispatch on. Only classes that the
    // decoder itself understands can be decoded; naming another one here still
    // refuses it. NSMutableString and NSMutableData count as NSString and
    // NSData (bare strings and data are those classes too); every other
    // mutable class must be listed under its own name. "$classes" (the
    // ancestors an archive claims) is never consulted.
    QSet<QString> allowedClasses;
    QString topKey = QStringLiteral("root");
    qsizetype maxBytes = 32 * 1024 * 1024;
    int maxDepth = 32;
    // Nodes of the decoded tree, a shared object counted at every place it
    // appears: bounds both the work and the size of what callers walk.
    qsizetype maxSteps = 1'000'000;
};

// Every Foundation class the decoder understands, for callers that want them all.
QSet<QString> keyedArchiveFoundationClasses();

// Decodes the object under options.topKey. NSArray gives an array; NSDictionary
// a dictionary; NSString, NSNumber, NSData their scalars; NSDate a date (from
// seconds since 2001-01-01 UTC); NSURL a URL resolved against its base;
// NSUUID a UUID; NSNull the null value. Nil (UID 0) inside a collection, or
// as the root, fails the decode: Foundation collections cannot hold nil.
std::expected<ArchivedValue, KeyedArchiveError> decodeKeyedArchive(const QByteArray &bytes,
                                                                  const KeyedArchiveOptions &options);

} // namespace rc::platform

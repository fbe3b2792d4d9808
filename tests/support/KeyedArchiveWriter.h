#pragma once

// Writes NSKeyedArchiver archives through libplist, for tests only.
//
// Two levels: archive() turns a decoded-value tree into the archive
// Foundation would write for it; the object-table methods build "$objects"
// entry by entry, so a test can write shapes no archiver would (references
// out of range, cycles, unknown classes, wrong headers).

#include "platform/KeyedArchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace rc::test {

class KeyedArchiveWriter
{
public:
    enum class Format { binary, xml };

    struct Uid {
        quint64 value = 0;
    };
    // An inline field value of an archived object; a list is an array of UIDs.
    using Field = std::variant<Uid, QList<Uid>, QString, qint64, double, bool, QByteArray>;

    static QByteArray archive(const platform::ArchivedValue &root, Format format = Format::binary);

    KeyedArchiveWriter(); // $objects[0] is "$null"

    // Bare plist values.
    Uid addString(const QString &text);
    Uid addInteger(qint64 number);
    Uid addReal(double number);
    Uid addBool(bool flag);
    Uid addData(const QByteArray &bytes);
    // A class description; the same name gives the same entry. With no
    // ancestors given, [name, "NSObject"].
    Uid addClass(const QString &name, const QStringList &classes = {});
    // An object {"$class": classUid, fields...}.
    Uid addObject(Uid classUid, const QList<std::pair<QString, Field>> &fields);
    // A placeholder to fill later with setObject (for cycles).
    Uid reserve();
    void setObject(Uid at, Uid classUid, const QList<std::pair<QString, Field>> &fields);
    // Any dictionary as an $objects entry (also one without "$class").
    Uid addRawDictionary(const QList<std::pair<QString, Field>> &fields);

    // Convenience objects of Foundation classes.
    Uid addArray(const QList<Uid> &elements, const QString &className = QStringLiteral("NSArray"));
    Uid addDictionary(const QList<std::pair<Uid, Uid>> &entries,
                      const QString &className = QStringLiteral("NSDictionary"));
    Uid addDate(double secondsSince2001);
    Uid addNull();

    // The value tree as Foundation would archive it; returns its UID.
    Uid addValue(const platform::ArchivedValue &value);

    void setTop(const QString &key, Uid uid);
    void setArchiver(const QString &archiver) { m_archiver = archiver; }
    void setVersion(qint64 version) { m_version = version; }

    QByteArray toBytes(Format format = Format::binary) const;

private:
    struct Entry {
        enum class Kind { string, integer, real, boolean, data, dictionary } kind = Kind::dictionary;
        QString text;
        qint64 integer = 0;
        double real = 0;
        bool flag = false;
        QByteArray bytes;
        QList<std::pair<QString, Field>> fields;
        QStringList classChain; // "$classes" of a class description
    };
    Uid append(Entry entry);

    QList<Entry> m_objects;
    QList<std::pair<QString, Uid>> m_top;
    QList<std::pair<QString, Uid>> m_classes;
    QString m_archiver = QStringLiteral("NSKeyedArchiver");
    qint64 m_version = 100000;
};

} // namespace rc::test

#pragma once

// Small helpers for the keyed-JSON tables of the record tests: golden objects
// written with single quotes, and members addressed by dotted paths
// ("renderStats.proxyMediaBytes", "events.0.name") to remove, replace or read.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <QtGlobal>

namespace rc::test {

// JSON text of a fixture as the stores write it; a typo in it stops the run.
inline QJsonObject parsed(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture JSON: %s", qPrintable(text));
    return doc.object();
}

// JSON text with ' in place of ", so golden objects stay readable in C++.
inline QJsonObject jsonObject(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

inline QJsonValue jsonValue(const char *text)
{
    return QJsonDocument::fromJson("[" + QByteArray(text).replace('\'', '"') + "]").array().at(0);
}

namespace detail {
inline QJsonValue withMember(const QJsonValue &node, QStringList keys, const QJsonValue &value)
{
    const QString key = keys.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = key.toInt();
        if (keys.isEmpty()) {
            if (value.isUndefined())
                array.removeAt(index);
            else
                array[index] = value;
        } else {
            array[index] = withMember(array.at(index), keys, value);
        }
        return array;
    }
    QJsonObject object = node.toObject();
    if (keys.isEmpty()) {
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
    } else {
        object.insert(key, withMember(object.value(key), keys, value));
    }
    return object;
}
} // namespace detail

// `object` with the member at `path` set to `value`; an undefined value
// removes the member.
inline QJsonObject withMember(const QJsonObject &object, const QString &path, const QJsonValue &value)
{
    return detail::withMember(object, path.split(u'.'), value).toObject();
}

// The member at `path`, or an undefined value when it is not there.
inline QJsonValue memberAt(const QJsonValue &root, const QString &path)
{
    QJsonValue node = root;
    for (const QString &key : path.split(u'.')) {
        if (node.isArray()) {
            const QJsonArray array = node.toArray();
            const int index = key.toInt();
            if (index < 0 || index >= array.size())
                return QJsonValue(QJsonValue::Undefined);
            node = array.at(index);
        } else if (node.isObject()) {
            const QJsonObject object = node.toObject();
            if (!object.contains(key))
                return QJsonValue(QJsonValue::Undefined);
            node = object.value(key);
        } else {
            return QJsonValue(QJsonValue::Undefined);
        }
    }
    return node;
}

// The columns of a member decoding table: each row sets the member at
// `member` of a valid record to `value` (undefined: removes it); when the
// record still `decodes`, `readBack` is what writing it again gives there
// (undefined: left out).
inline void addMemberDecodingColumns()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QJsonValue>("readBack");
}

// Runs a row of such a table on `golden`, decoded at `path`: a failure then
// names a member below it.
template<typename Record>
void compareMemberDecoding(const QJsonObject &golden, const QString &path = {})
{
    QFETCH(QString, member);
    QFETCH(QJsonValue, value);
    QFETCH(bool, decodes);
    QFETCH(QJsonValue, readBack);
    auto record = Record::fromJson(withMember(golden, member, value), path);
    QCOMPARE(bool(record), decodes);
    if (record)
        QCOMPARE(memberAt(record->toJson(), member), readBack);
    else if (!path.isEmpty())
        QVERIFY(record.error().path.startsWith(path + u'.'));
}

} // namespace rc::test

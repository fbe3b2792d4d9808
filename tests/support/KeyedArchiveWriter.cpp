#include "support/KeyedArchiveWriter.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>

namespace rc::test {

using platform::ArchivedValue;

namespace {

constexpr double kAppleEpochOffset = 978307200.0;

plist_t fieldNode(const KeyedArchiveWriter::Field &field)
{
    struct Maker {
        plist_t operator()(KeyedArchiveWriter::Uid uid) const { return plist_new_uid(uid.value); }
        plist_t operator()(const QList<KeyedArchiveWriter::Uid> &uids) const
        {
            plist_t array = plist_new_array();
            for (const auto uid : uids)
                plist_array_append_item(array, plist_new_uid(uid.value));
            return array;
        }
        plist_t operator()(const QString &text) const { return plist_new_string(text.toUtf8().constData()); }
        plist_t operator()(qint64 number) const { return plist_new_uint(uint64_t(number)); }
        plist_t operator()(double number) const { return plist_new_real(number); }
        plist_t operator()(bool flag) const { return plist_new_bool(flag ? 1 : 0); }
        plist_t operator()(const QByteArray &bytes) const
        {
            return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
        }
    };
    return std::visit(Maker{}, field);
}

} // namespace

KeyedArchiveWriter::KeyedArchiveWriter()
{
    addString(QStringLiteral("$null"));
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::append(Entry entry)
{
    m_objects.append(std::move(entry));
    return Uid{quint64(m_objects.size() - 1)};
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addString(const QString &text)
{
    Entry e;
    e.kind = Entry::Kind::string;
    e.text = text;
    return append(std::move(e));
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addInteger(qint64 number)
{
    Entry e;
    e.kind = Entry::Kind::integer;
    e.integer = number;
    return append(std::move(e));
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addReal(double number)
{
    Entry e;
    e.kind = Entry::Kind::real;
    e.real = number;
    return append(std::move(e));
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addBool(bool flag)
{
    Entry e;
    e.kind = Entry::Kind::boolean;
    e.flag = flag;
    return append(std::move(e));
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addData(const QByteArray &bytes)
{
    Entry e;
    e.kind = Entry::Kind::data;
    e.bytes = bytes;
    return append(std::move(e));
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addClass(const QString &name, const QStringList &classes)
{
    for (const auto &[known, uid] : m_classes) {
        if (known == name)
            return uid;
    }
    const QStringList chain = classes.isEmpty() ? QStringList{name, QStringLiteral("NSObject")} : classes;
    QList<std::pair<QString, Field>> fields{{QStringLiteral("$classname"), name}};
    Entry e;
    e.fields = fields;
    e.classChain = chain;
    const Uid uid = append(std::move(e));
    m_classes.append({name, uid});
    return uid;
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addObject(Uid classUid, const QList<std::pair<QString, Field>> &fields)
{
    const Uid uid = reserve();
    setObject(uid, classUid, fields);
    return uid;
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::reserve()
{
    return append(Entry{});
}

void KeyedArchiveWriter::setObject(Uid at, Uid classUid, const QList<std::pair<QString, Field>> &fields)
{
    Entry e;
    e.fields.append({QStringLiteral("$class"), classUid});
    e.fields.append(fields);
    m_objects[qsizetype(at.value)] = std::move(e);
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addRawDictionary(const QList<std::pair<QString, Field>> &fields)
{
    Entry e;
    e.fields = fields;
    return append(std::move(e));
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addArray(const QList<Uid> &elements, const QString &className)
{
    return addObject(addClass(className), {{QStringLiteral("NS.objects"), elements}});
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addDictionary(const QList<std::pair<Uid, Uid>> &entries,
                                                          const QString &className)
{
    QList<Uid> keys;
    QList<Uid> values;
    for (const auto &[key, value] : entries) {
        keys.append(key);
        values.append(value);
    }
    return addObject(addClass(className), {{QStringLiteral("NS.keys"), keys}, {QStringLiteral("NS.objects"), values}});
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addDate(double secondsSince2001)
{
    return addObject(addClass(QStringLiteral("NSDate")), {{QStringLiteral("NS.time"), secondsSince2001}});
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addNull()
{
    return addObject(addClass(QStringLiteral("NSNull")), {});
}

KeyedArchiveWriter::Uid KeyedArchiveWriter::addValue(const ArchivedValue &value)
{
    switch (value.kind()) {
    case ArchivedValue::Kind::null:
        return addNull();
    case ArchivedValue::Kind::boolean:
        return addBool(*value.toBool());
    case ArchivedValue::Kind::integer:
        return addInteger(*value.toInteger());
    case ArchivedValue::Kind::real:
        return addReal(*value.toReal());
    case ArchivedValue::Kind::string:
        return addString(*value.toString());
    case ArchivedValue::Kind::data:
        return addData(*value.toData());
    case ArchivedValue::Kind::date:
        return addDate(double(value.toDate()->toMSecsSinceEpoch()) / 1000.0 - kAppleEpochOffset);
    case ArchivedValue::Kind::url: {
        const Uid relative = addString(value.toUrl()->toString(QUrl::FullyEncoded));
        return addObject(addClass(QStringLiteral("NSURL")),
                         {{QStringLiteral("NS.base"), Uid{0}}, {QStringLiteral("NS.relative"), relative}});
    }
    case ArchivedValue::Kind::uuid:
        return addObject(addClass(QStringLiteral("NSUUID")),
                         {{QStringLiteral("NS.uuidbytes"), value.toUuid()->toRfc4122()}});
    case ArchivedValue::Kind::array: {
        QList<Uid> elements;
        for (const ArchivedValue &element : value.arrayElements())
            elements.append(addValue(element));
        return addArray(elements);
    }
    case ArchivedValue::Kind::dictionary: {
        QList<std::pair<Uid, Uid>> entries;
        for (const platform::ArchivedEntry &entry : value.dictionaryEntries()) {
            const Uid key = addValue(entry.key);
            entries.append({key, addValue(entry.value)});
        }
        return addDictionary(entries);
    }
    }
    return Uid{0};
}

void KeyedArchiveWriter::setTop(const QString &key, Uid uid)
{
    m_top.append({key, uid});
}

QByteArray KeyedArchiveWriter::toBytes(Format format) const
{
    plist_t objects = plist_new_array();
    for (const Entry &e : m_objects) {
        switch (e.kind) {
        case Entry::Kind::string:
            plist_array_append_item(objects, plist_new_string(e.text.toUtf8().constData()));
            break;
        case Entry::Kind::integer:
            plist_array_append_item(objects, plist_new_uint(uint64_t(e.integer)));
            break;
        case Entry::Kind::real:
            plist_array_append_item(objects, plist_new_real(e.real));
            break;
        case Entry::Kind::boolean:
            plist_array_append_item(objects, plist_new_bool(e.flag ? 1 : 0));
            break;
        case Entry::Kind::data:
            plist_array_append_item(objects, plist_new_data(e.bytes.constData(), uint64_t(e.bytes.size())));
            break;
        case Entry::Kind::dictionary: {
            plist_t dict = plist_new_dict();
            for (const auto &[key, field] : e.fields)
                plist_dict_set_item(dict, key.toUtf8().constData(), fieldNode(field));
            if (!e.classChain.isEmpty()) {
                plist_t classes = plist_new_array();
                for (const QString &name : e.classChain)
                    plist_array_append_item(classes, plist_new_string(name.toUtf8().constData()));
                plist_dict_set_item(dict, "$classes", classes);
            }
            plist_array_append_item(objects, dict);
            break;
        }
        }
    }

    plist_t top = plist_new_dict();
    for (const auto &[key, uid] : m_top)
        plist_dict_set_item(top, key.toUtf8().constData(), plist_new_uid(uid.value));

    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$archiver", plist_new_string(m_archiver.toUtf8().constData()));
    plist_dict_set_item(root, "$version", plist_new_uint(uint64_t(m_version)));
    plist_dict_set_item(root, "$top", top);
    plist_dict_set_item(root, "$objects", objects);

    char *bytes = nullptr;
    uint32_t length = 0;
    if (format == Format::binary)
        plist_to_bin(root, &bytes, &length);
    else
        plist_to_xml(root, &bytes, &length);
    QByteArray result(bytes, qsizetype(length));
    std::free(bytes);
    plist_free(root);
    return result;
}

QByteArray KeyedArchiveWriter::archive(const ArchivedValue &root, Format format)
{
    KeyedArchiveWriter writer;
    writer.setTop(QStringLiteral("root"), writer.addValue(root));
    return writer.toBytes(format);
}

} // namespace rc::test

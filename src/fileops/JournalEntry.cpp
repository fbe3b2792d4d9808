#include "fileops/JournalEntry.h"

#include <QJsonArray>

namespace rc {
namespace {

QString kindText(JournalEntry::Kind kind)
{
    switch (kind) {
    case JournalEntry::Kind::embed:
        return QStringLiteral("embed");
    case JournalEntry::Kind::externalize:
        return QStringLiteral("externalize");
    case JournalEntry::Kind::transfer:
        break;
    }
    return QStringLiteral("transfer");
}

std::optional<JournalEntry::Kind> kindFrom(const QString &text)
{
    if (text == u"transfer")
        return JournalEntry::Kind::transfer;
    if (text == u"embed")
        return JournalEntry::Kind::embed;
    if (text == u"externalize")
        return JournalEntry::Kind::externalize;
    return std::nullopt;
}

// The member as a string: nothing when it is there with another type; the
// empty text when it is missing and `required` is false.
std::optional<QString> textMember(const QJsonObject &object, const QString &key, bool required)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isUndefined() && !required)
        return QString();
    return std::nullopt;
}

std::optional<bool> flagMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isBool())
        return value.toBool();
    if (value.isUndefined())
        return false;
    return std::nullopt;
}

} // namespace

QString JournalEntry::stateText(State state)
{
    switch (state) {
    case State::pending:
        return QStringLiteral("pending");
    case State::placed:
        return QStringLiteral("placed");
    case State::repointed:
        return QStringLiteral("repointed");
    case State::done:
        return QStringLiteral("done");
    }
    return QStringLiteral("pending");
}

std::optional<JournalEntry::State> JournalEntry::stateFrom(const QString &text)
{
    for (const State state : {State::pending, State::placed, State::repointed, State::done})
        if (text == stateText(state))
            return state;
    return std::nullopt;
}

QJsonObject JournalEntry::toJson() const
{
    QJsonArray linkArray;
    for (const Link &link : links)
        linkArray.append(QJsonObject{{QStringLiteral("path"), link.path}, {QStringLiteral("expected"), link.expected}});
    QJsonObject object{{QStringLiteral("kind"), kindText(kind)},
                       {QStringLiteral("source"), source},
                       {QStringLiteral("destination"), destination},
                       {QStringLiteral("links"), linkArray},
                       {QStringLiteral("removesSource"), removesSource},
                       {QStringLiteral("replacesSourceWithLink"), replacesSourceWithLink},
                       {QStringLiteral("partialFolders"), QJsonArray::fromStringList(partialFolders)},
                       {QStringLiteral("state"), stateText(state)}};
    if (!temporary.isEmpty())
        object.insert(QStringLiteral("temporary"), temporary);
    if (sourceSize >= 0)
        object.insert(QStringLiteral("sourceSize"), sourceSize);
    if (!checkedDigest.isEmpty())
        object.insert(QStringLiteral("checkedDigest"), checkedDigest);
    if (!trashedPath.isEmpty())
        object.insert(QStringLiteral("trashedPath"), trashedPath);
    if (!mounts.isEmpty()) {
        QJsonArray mountArray;
        for (const Mount &mount : mounts) {
            QJsonObject m{{QStringLiteral("root"), mount.root},
                          {QStringLiteral("device"), QString::number(mount.device)},
                          {QStringLiteral("name"), mount.name}};
            if (!mount.identity.isEmpty())
                m.insert(QStringLiteral("identity"), mount.identity);
            mountArray.append(m);
        }
        object.insert(QStringLiteral("mounts"), mountArray);
    }
    return object;
}

std::optional<JournalEntry> JournalEntry::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    JournalEntry entry;
    const auto kindName = textMember(object, QStringLiteral("kind"), false);
    const auto stateName = textMember(object, QStringLiteral("state"), false);
    if (!kindName || !stateName)
        return std::nullopt;
    const auto kind = kindFrom(kindName->isEmpty() ? QStringLiteral("transfer") : *kindName);
    const auto source = textMember(object, QStringLiteral("source"), true);
    const auto destination = textMember(object, QStringLiteral("destination"), true);
    const auto temporary = textMember(object, QStringLiteral("temporary"), false);
    const auto digest = textMember(object, QStringLiteral("checkedDigest"), false);
    const auto trashed = textMember(object, QStringLiteral("trashedPath"), false);
    const auto state = stateFrom(stateName->isEmpty() ? QStringLiteral("pending") : *stateName);
    const auto removes = flagMember(object, QStringLiteral("removesSource"));
    const auto replaces = flagMember(object, QStringLiteral("replacesSourceWithLink"));
    if (!kind || !source || !destination || !temporary || !digest || !trashed || !state || !removes || !replaces)
        return std::nullopt;
    if (source->isEmpty() || destination->isEmpty())
        return std::nullopt;
    entry.kind = *kind;
    entry.source = *source;
    entry.destination = *destination;
    entry.temporary = *temporary;
    entry.checkedDigest = *digest;
    entry.trashedPath = *trashed;
    entry.state = *state;
    entry.removesSource = *removes;
    entry.replacesSourceWithLink = *replaces;
    const QJsonValue size = object.value(QStringLiteral("sourceSize"));
    if (!size.isUndefined() && !size.isDouble())
        return std::nullopt;
    entry.sourceSize = size.isDouble() ? size.toInteger(-1) : -1;
    const QJsonValue links = object.value(QStringLiteral("links"));
    if (!links.isUndefined() && !links.isArray())
        return std::nullopt;
    for (const QJsonValue &link : links.toArray()) {
        const QJsonObject l = link.toObject();
        if (!link.isObject() || !l.value(QStringLiteral("path")).isString() ||
            !l.value(QStringLiteral("expected")).isString())
            return std::nullopt;
        entry.links.append({l.value(QStringLiteral("path")).toString(), l.value(QStringLiteral("expected")).toString()});
    }
    const QJsonValue folders = object.value(QStringLiteral("partialFolders"));
    if (!folders.isUndefined() && !folders.isArray())
        return std::nullopt;
    for (const QJsonValue &folder : folders.toArray()) {
        if (!folder.isString())
            return std::nullopt;
        entry.partialFolders.append(folder.toString());
    }
    const QJsonValue mounts = object.value(QStringLiteral("mounts"));
    if (!mounts.isUndefined() && !mounts.isArray())
        return std::nullopt;
    for (const QJsonValue &mount : mounts.toArray()) {
        const QJsonObject m = mount.toObject();
        bool number = false;
        const quint64 device = m.value(QStringLiteral("device")).toString().toULongLong(&number);
        const QJsonValue identity = m.value(QStringLiteral("identity"));
        if (!mount.isObject() || !m.value(QStringLiteral("root")).isString() || !number ||
            !m.value(QStringLiteral("name")).isString() || !(identity.isUndefined() || identity.isString()))
            return std::nullopt;
        entry.mounts.append({m.value(QStringLiteral("root")).toString(), device, m.value(QStringLiteral("name")).toString(),
                             identity.toString()});
    }
    return entry;
}

} // namespace rc

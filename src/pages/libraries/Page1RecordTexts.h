#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

namespace rc::page1 {

// A stored record writes file ids as upper-case UUID texts without braces.
inline QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

inline QSet<QString> uuidTexts(const QSet<QUuid> &ids)
{
    QSet<QString> texts;
    texts.reserve(ids.size());
    for (const QUuid &id : ids)
        texts.insert(uuidText(id));
    return texts;
}

inline QHash<QString, QString> uuidKeyed(const QHash<QUuid, QString> &names)
{
    QHash<QString, QString> texts;
    texts.reserve(names.size());
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        texts.insert(uuidText(it.key()), it.value());
    return texts;
}

// The ids a stored record names; a text that is no id is left out.
inline QSet<QUuid> uuidsOf(const QSet<QString> &texts)
{
    QSet<QUuid> ids;
    for (const QString &text : texts) {
        const QUuid id = QUuid::fromString(text);
        if (!id.isNull())
            ids.insert(id);
    }
    return ids;
}

inline QHash<QUuid, QString> uuidKeysOf(const QHash<QString, QString> &names)
{
    QHash<QUuid, QString> keyed;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QUuid id = QUuid::fromString(it.key());
        if (!id.isNull())
            keyed.insert(id, it.value());
    }
    return keyed;
}

} // namespace rc::page1

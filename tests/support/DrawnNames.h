#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace rc::test {

// `count` names of up to eight characters drawn from `alphabet`, the same
// for the same seed: enough neighbours that differ in one place for an
// order to be held to another.
inline QStringList drawnNames(quint32 seed, int count, const QString &alphabet)
{
    QRandomGenerator random(seed);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name;
        const int length = int(random.bounded(9));
        for (int k = 0; k < length; ++k)
            name.append(alphabet.at(int(random.bounded(alphabet.size()))));
        names.append(name);
    }
    return names;
}

} // namespace rc::test

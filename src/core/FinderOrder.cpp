#include "core/FinderOrder.h"

#include <QCollator>
#include <QLocale>

namespace rc {
namespace {

QCollator makeCollator(bool numeric)
{
    // The C locale's collator ignores numeric mode; the numbers-by-value
    // order must hold whatever the process's locale, so C falls back to
    // English (digits and letters sort alike in every Latin locale).
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(numeric);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

int finderCompare(const QString &a, const QString &b)
{
    // One collator per thread: QCollator instances are not meant to be
    // shared across threads.
    thread_local const QCollator collator = makeCollator(true);
    return collator.compare(a, b);
}

QCollatorSortKey finderSortKey(const QString &name)
{
    thread_local const QCollator collator = makeCollator(true);
    return collator.sortKey(name);
}

int localizedCaseInsensitiveCompare(const QString &a, const QString &b)
{
    thread_local const QCollator collator = makeCollator(false);
    return collator.compare(a, b);
}

} // namespace rc

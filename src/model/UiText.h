#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace rc {

// A text for the screen, kept as its catalog key and 64-bit arguments until
// the view shows it in the current locale, or a text shown as it is (a
// folder's name). The key of a text that carries numbers is its fixed text
// with one "%lld" per argument, in argument order.
struct UiText {
    QString key;
    QList<qint64> arguments;
    std::optional<QString> verbatim;

    static UiText fromKey(QString key, QList<qint64> arguments = {})
    {
        return {std::move(key), std::move(arguments), std::nullopt};
    }
    static UiText plain(QString text) { return {{}, {}, std::move(text)}; }

    // The catalog text of `key` in the user's language with its specifiers
    // ("%lld", "%d", "%@") filled in order by `arguments`, each once: an
    // argument's own text is never filled again, and a text with fewer
    // specifiers leaves the rest unused. A single argument "1" takes the
    // key's singular form, kept under the key with "|one" appended, where
    // the language has one. A number at "%lld" or "%d" is written in the
    // user's locale, its digits grouped ("10,000"). The one formatter of the
    // screens' texts.
    static QString format(const QString &key, const QStringList &arguments);

    bool isVerbatim() const { return verbatim.has_value(); }
    // The text in the user's language, each "%lld" replaced by its argument;
    // a single argument of 1 takes the key's "|one" form where there is one.
    QString text() const;
    bool operator==(const UiText &other) const = default;
};

} // namespace rc

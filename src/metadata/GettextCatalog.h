#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace rc {

// The translations of one compiled gettext catalog (a ".mo" file): message
// id to text. Plural forms keep their first text. Every offset and length of
// the file is checked; a file that is not a catalog reads as nothing.
class GettextCatalog
{
public:
    static std::optional<GettextCatalog> read(const QString &path);
    static std::optional<GettextCatalog> parse(const QByteArray &bytes);

    std::optional<QString> text(const QString &messageId) const;
    qsizetype size() const { return m_texts.size(); }

private:
    QHash<QString, QString> m_texts;
};

} // namespace rc

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace rc {

// One language's texts: a flat JSON object of key -> text.
//
// The catalogs keep one entry per line, in the order of their keys' UTF-8
// bytes, so a lookup finds its line by halving the file and decodes that line
// alone: the few dozen texts of the first frame cost a few thousand
// instructions each instead of the whole file's decoding (1.3 million). A key
// halving does not find is missing when every line is one entry in key order
// (each line looked at once, to tell); the whole file is decoded into a
// table, once, only when halving cannot answer: the file is not in that
// order, a line it meets is not one entry, or the key is listed twice.
// Either way a key reads as the whole file gives it, save in a file broken
// elsewhere: a line found by halving still gives its text, where the whole
// file reads as empty. A file that is not a flat object of texts reads
// through Qt's tree, which leaves out what is not a text.
// Safe from any thread.
class TextCatalog
{
public:
    explicit TextCatalog(QByteArray bytes);

    std::optional<QString> text(const QString &key) const;

private:
    enum class Halving { found, notFound, cannotTell };
    Halving halve(QByteArrayView key, QString &text) const;
    bool inKeyOrder() const;
    const QHash<QString, QString> &table() const;

    QByteArray m_bytes;
    // The lines between the object's "{" line and its "}" line; empty when
    // the file is not laid out so.
    bool m_laidOutInLines = false;
    qsizetype m_entriesBegin = 0;
    qsizetype m_entriesEnd = 0;
    mutable std::once_flag m_orderOnce;
    mutable bool m_inKeyOrder = false;
    mutable std::once_flag m_tableOnce;
    mutable QHash<QString, QString> m_table;
};

} // namespace rc

#pragma once

#include "pages/libraries/views/RenderCardController.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;

namespace rc {

class SymbolButton;

// One row of the card: a cache type's name, help, size and bytes.
struct CacheItemData {
    CacheType type;
    QString label;
    QString sublabel;
    QString size;
    qint64 bytes = 0;
    bool isHighlighted = false;
};

// The card's rows of one group as it builds them.
QList<CacheItemData> cacheItemsOf(CacheGroup group, const FCPRenderStats &stats, const QSet<CacheType> &highlighted);

// A cache type's row: its name (with its help as the tooltip), its size
// and its trash button.
class CacheItemRow : public QWidget
{
    Q_OBJECT
public:
    explicit CacheItemRow(QWidget *parent = nullptr);
    void setItem(const CacheItemData &item);
    SymbolButton *deleteButton() const { return m_delete; }
    QLabel *sizeLabel() const { return m_size; }

signals:
    void deleteRequested();

private:
    QLabel *m_label;
    QLabel *m_size;
    SymbolButton *m_delete;
};

} // namespace rc

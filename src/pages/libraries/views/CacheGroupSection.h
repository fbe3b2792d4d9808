#pragma once

#include "pages/libraries/views/CacheItemRow.h"
#include "pages/libraries/views/RenderCardController.h"
#include "ui/FileManagerRequests.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace rc {

class SymbolButton;

// A group of the card: its folder button, name, total and trash button over
// the rows of its cache types.
class CacheGroupSection : public QWidget
{
    Q_OBJECT
public:
    CacheGroupSection(CacheGroup group, FileManagerRequests files, QWidget *parent = nullptr);
    void setContent(qint64 totalBytes, const QList<CacheItemData> &items, std::optional<QString> locationPath);
    CacheItemRow *row(int index) const { return m_rows.value(index); }
    SymbolButton *deleteButton() const { return m_delete; }
    SymbolButton *folderButton() const { return m_folder; }

signals:
    void deleteGroupRequested();
    void deleteItemRequested(rc::CacheType type);

private:
    CacheGroup m_group;
    FileManagerRequests m_files;
    std::optional<QString> m_location;
    QLabel *m_total;
    SymbolButton *m_folder;
    SymbolButton *m_delete;
    QList<CacheItemRow *> m_rows;
    QList<CacheType> m_types;
};

} // namespace rc

#pragma once

#include "managemedia/ManageMediaPainting.h"
#include "relink/AutoRelinkViewState.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;

namespace rc {
class FileIcons;
}

namespace rc::managemedia {
class ProjectionBar;
} // namespace rc::managemedia

namespace rc::managemedia {

class CurrentDistributionPanel final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs {
        QList<VolumeDistributionItem> items;
        qint64 total = 0;
        std::optional<QString> libraryPath;
        QSet<Tab1DisplayState> statusFilter;
        bool hideEmptyRows = false;
        qint64 fixedDenom = 0;
    };
    explicit CurrentDistributionPanel(FileIcons &icons, QWidget *parent = nullptr);
    void setInputs(const Inputs &inputs);
    ProjectionBar *bar(const QString &itemId) const { return m_rows.value(itemId).bar; }
    QStringList rowIds() const { return m_order; }

private:
    struct Row {
        QWidget *icon = nullptr;
        QLabel *name = nullptr;
        ProjectionBar *bar = nullptr;
        QLabel *count = nullptr;
    };
    FileIcons &m_icons;
    QLabel *m_title;
    QLabel *m_total;
    QGridLayout *m_grid;
    QHash<QString, Row> m_rows;
    QStringList m_order;
};

} // namespace rc::managemedia

#pragma once

#include "managemedia/ManageMediaPainting.h"
#include "relink/AutoRelinkViewState.h"

#include <QHash>
#include <QWidget>

class QAbstractButton;

namespace rc {
class AutoRelinkViewModel;
class LinkStatusModel;
} // namespace rc

namespace rc::managemedia {
class PaintedRow;
} // namespace rc::managemedia

namespace rc::managemedia {

// ---------------------------------------------------------------------------
// The mode sections and the destination chooser. Each is rebuilt from the
// model's state by refresh() and calls the model on clicks.

class StatusLegend final : public QWidget
{
    Q_OBJECT
public:
    StatusLegend(AutoRelinkViewModel &model, QWidget *parent = nullptr);
    void refresh();
    PaintedRow *row(Tab1DisplayState state) const { return m_rows.value(int(state)); }
    QAbstractButton *allButton() const { return m_all; }

private:
    void toggle(Tab1DisplayState state);
    AutoRelinkViewModel &m_model;
    QHash<int, PaintedRow *> m_rows;
    QAbstractButton *m_all;
};

} // namespace rc::managemedia

#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include <functional>

namespace rc {

class DuplicateListModel;
class DuplicateRowDelegate;

// The duplicates card's list: every row of its model at once, as tall as
// they are (the analysis panel scrolls, the list never does), painted by
// DuplicateRowDelegate, so that a result with 500 copies costs its visible
// rows only. A click on a row's eye reveals that copy; its tooltip says so.
class DuplicateListView final : public QListView
{
    Q_OBJECT
public:
    // `reveal` shows a path in the file manager; empty: nothing is revealed.
    DuplicateListView(DuplicateListModel &rows, std::function<void(const QString &path)> reveal,
                      QWidget *parent = nullptr);

    DuplicateListModel &rows() const { return m_rows; }
    DuplicateRowDelegate &rowDelegate() const { return *m_delegate; }
    // The reveal button's rectangle of `row` in the viewport.
    QRect revealRect(int row) const;
    // Stops following the model (the panel's rows outlive a rebuilt card).
    void release();

    void doItemsLayout() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void takeMetrics();
    // Sets the height the rows need at the viewport's width; true when it
    // changed.
    bool fitHeight();
    int revealRowAt(const QPoint &point) const;

    DuplicateListModel &m_rows;
    DuplicateRowDelegate *m_delegate = nullptr;
    std::function<void(const QString &path)> m_reveal;
    QPersistentModelIndex m_pressed; // a press on this row's eye
    double m_scale = 0; // what the metrics were taken at
    int m_margin = -1;
};

} // namespace rc

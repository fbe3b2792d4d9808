#pragma once

#include "model/PageTab.h"

#include <QWidget>

class QButtonGroup;

namespace rc {

// The page switcher: one segment per page with its title and tooltip; the
// checked segment is the selected page. Choosing a segment asks for the page
// (pageRequested); the owner decides and then shows it with setSelectedPage.
class SegmentedTabBar : public QWidget
{
    Q_OBJECT

public:
    explicit SegmentedTabBar(QWidget *parent = nullptr);

    PageTab selectedPage() const { return m_selected; }
    void setSelectedPage(PageTab page);

signals:
    void pageRequested(rc::PageTab page);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyScale();

    QButtonGroup *m_group = nullptr;
    PageTab m_selected = PageTab::page1;
};

} // namespace rc

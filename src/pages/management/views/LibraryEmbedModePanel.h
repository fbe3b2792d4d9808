#pragma once

#include "model/LibraryEmbedMode.h"
#include "pages/management/views/LibraryEmbedQueueSection.h"

#include <QWidget>

class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;

namespace rc {

class Clock;
class Page3ViewModel;

namespace page3 {

// What page 3's destination panel shows in the library embed mode: a prompt
// until a library is prepared, then the choice between copying the linked
// files into the bundle and moving them there (the external files deleted),
// above the queue card. The mode is the only thing it writes.
class LibraryEmbedModePanel : public QWidget
{
    Q_OBJECT
public:
    LibraryEmbedModePanel(Page3ViewModel &model, Clock &clock, FileIcons &icons,
                          LibraryEmbedQueueSection::OpenExternalize onOpenExternalize, QWidget *parent = nullptr);

    LibraryEmbedQueueSection *queueSection() const { return m_section; }
    QAbstractButton *option(LibraryEmbedMode mode) const;
    bool showsPrompt() const;
    bool showsModeCard() const;

private:
    void refresh();
    Page3ViewModel &m_model;
    QStackedWidget *m_stack;
    QWidget *m_modeCard;
    QAbstractButton *m_copy;
    QAbstractButton *m_moveAndDelete;
    QVBoxLayout *m_queueColumn;
    LibraryEmbedQueueSection *m_section;
};

} // namespace page3
} // namespace rc

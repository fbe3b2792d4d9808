#include "pages/management/views/MediaPanel.h"

#include "core/Localizable.h"

#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3Reanalysis.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/MediaListView.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/KindColors.h"
#include "ui/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace rc::page3 {

MediaPanel::MediaPanel(Page3ViewModel &model, const Page3ScreenServices &services, DropActionsSource actions,
                       QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_stack(new QStackedWidget(this))
{
    fill(this, 0.12);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(secondaryLabel(localized(QStringLiteral("select_a_library")),
                                      m_stack));
    m_busyText = secondaryLabel({}, m_stack);
    m_stack->addWidget(m_busyText);
    m_stack->addWidget(secondaryLabel(
        localized(QStringLiteral("no_cached_libraries")),
        m_stack));

    auto *media = new QWidget(m_stack);
    auto *mediaLayout = new QVBoxLayout(media);
    mediaLayout->setContentsMargins(0, 0, 0, 0);
    mediaLayout->setSpacing(0);
    auto *bar = new QWidget(media);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    barLayout->setSpacing(6);
    const QStringList labels{localized(QStringLiteral("group_by_volume")),
                             localized(QStringLiteral("group_by_event"))};
    for (int i = 0; i < 5; ++i) {
        auto *button = flatButton(i < 2 ? labels[i] : QString(), bar);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("page3Filter%1").arg(i));
        barLayout->addWidget(button);
        m_filterButtons.append(button);
        connect(button, &QToolButton::clicked, this, [this, i] {
            const Page3DisplaySnapshot &snapshot = m_model.displayList().displaySnapshot();
            if (i == 0) {
                m_model.displayList().setShowVolumeGrouping(!snapshot.showVolumeGrouping);
            } else if (i == 1) {
                m_model.displayList().setShowEventGrouping(!snapshot.showEventGrouping);
            } else {
                const auto type = Page3MediaTypeFilter(i - 1);
                m_model.displayList().setMediaTypeFilter(filterAfterTypeClick(snapshot.mediaTypeFilter, type));
            }
        });
        if (i == 1) {
            auto *line = new QFrame(bar);
            line->setFrameShape(QFrame::VLine);
            barLayout->addWidget(line);
        }
    }
    barLayout->addStretch(1);
    mediaLayout->addWidget(bar);
    auto *listStack = new QStackedWidget(media);
    m_list = new MediaListView(model, services.preferences, std::move(actions), listStack);
    m_emptyText = secondaryLabel({}, listStack);
    listStack->addWidget(m_list);
    listStack->addWidget(m_emptyText);
    mediaLayout->addWidget(listStack, 1);
    m_stack->addWidget(media);

    for (auto signal : {&Page3Library::selectedLibraryURLChanged, &Page3Library::isLoadingChanged,
                        &Page3Library::storedDataChanged})
        connect(&model.library(), signal, this, &MediaPanel::refresh);
    connect(&model.reanalysis(), &Page3Reanalysis::reanalyzingLibraryURLsChanged, this, &MediaPanel::refresh);
    connect(&model.displayList(), &Page3DisplayList::displaySnapshotChanged, this, &MediaPanel::refresh);
    connect(&model.displayList(), &Page3DisplayList::displaySnapshotChanged, listStack, [this, listStack] {
        listStack->setCurrentIndex(m_model.displayList().displaySnapshot().flatFiles.isEmpty() ? 1 : 0);
    });
    listStack->setCurrentIndex(model.displayList().displaySnapshot().flatFiles.isEmpty() ? 1 : 0);
    refresh();
}

void MediaPanel::refresh()
{
    const std::optional<QString> &selected = m_model.library().selectedLibraryURL();
    const bool reanalyzing = selected && m_model.reanalysis().reanalyzingLibraryURLs().contains(*selected);
    const MediaPanelContent content = mediaPanelContent(selected.has_value(), m_model.library().isLoading(),
                                                        reanalyzing, m_model.library().storedData().has_value());
    m_busyText->setText(busyText(!m_model.reanalysis().reanalyzingLibraryURLs().isEmpty()));
    m_stack->setCurrentIndex(int(content));
    const Page3DisplaySnapshot &snapshot = m_model.displayList().displaySnapshot();
    m_emptyText->setText(emptyMediaListText(snapshot.symlinkFilter));
    m_filterButtons[0]->setChecked(snapshot.showVolumeGrouping);
    m_filterButtons[1]->setChecked(snapshot.showEventGrouping);
    const std::optional<FCPMediaInfo> info = m_model.library().mediaInfo();
    const QList<qint64> counts{info ? info->videoCount : 0, info ? info->audioCount : 0,
                               info ? info->imageCount : 0};
    const QStringList symbolsOf{QStringLiteral("video.fill"), QStringLiteral("waveform"), QStringLiteral("photo.fill")};
    for (int i = 0; i < 3; ++i) {
        QToolButton *button = m_filterButtons[2 + i];
        button->setText(QString::number(counts[i]));
        button->setIcon(QIcon(symbols::pixmap(symbolsOf[i], 14, kindcolors::of(MediaKind(i)), devicePixelRatioF())));
        button->setChecked(int(snapshot.mediaTypeFilter) == i + 1);
    }
}

} // namespace rc::page3

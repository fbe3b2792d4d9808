#include "pages/libraries/views/MediaFileListSection.h"

#include "core/AnalysisOwner.h"
#include "core/Localizable.h"
#include "fileops/SymlinkSizeLoader.h"
#include "library/FCPLibraryLinks.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "platform/WhenFinished.h"
#include "ui/FileListRow.h"
#include "ui/KeyboardNavigableList.h"
#include "ui/ScaledLayouts.h"
#include "ui/SectionHeaderView.h"
#include "ui/ShellColors.h"
#include "ui/UITextSizeScaling.h"
#include "ui/UniformRowListView.h"

#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace rc {

MediaFileListSection::MediaFileListSection(QString titleKey, QString headerSystemImage,
                                           KeyboardListNavigator<QUuid> *navigator, SymlinkSizeLoader *sizeLoader,
                                           FileIcons &icons, FileManagerRequests files, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_sizeLoader(sizeLoader), m_icons(icons), m_files(std::move(files))
{
    countValidLinks = [](const QList<FCPMediaFile> &links) {
        return qint64(FCPLibraryAnalyzer::refreshFileExistence(links));
    };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    SectionHeaderView::Options header;
    header.titleKey = std::move(titleKey);
    header.systemImage = std::move(headerSystemImage);
    header.showsDivider = true;
    header.dividerHorizontalPadding = 8;
    m_header = new SectionHeaderView(header, this);
    m_count = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), m_header);
    m_count->setObjectName(QStringLiteral("headerCount"));
    m_header->addTrailing(m_count);
    root->addWidget(m_header);

    m_body = new QStackedWidget(this);
    m_empty = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), m_body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);
    m_list = new UniformRowListView(2, m_body);
    m_list->setAccessibleName(localized(header.titleKey));
    m_list->setModel(&m_model);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->viewport()->setAutoFillBackground(false);
    setScaledPadding(m_list, 12, 4);
    m_delegate = new MediaRowDelegate(
        m_list, m_model, [this]() -> const MediaListInputs & { return m_inputs; },
        [this] { return m_navigator ? m_navigator->focusedId() : std::nullopt; }, m_sizeLoader,
        m_icons);
    m_list->setItemDelegate(m_delegate);
    connect(m_delegate, &MediaRowDelegate::rowTapped, this, [this](const FCPMediaFile &file) {
        emit fileTapped(file);
        if (m_navigator)
            m_navigator->select(file.id);
    });
    connect(m_delegate, &MediaRowDelegate::revealRequested, this, [this](const FCPMediaFile &file) {
        if (m_files.reveal)
            m_files.reveal(revealPath(file));
    });
    m_body->addWidget(m_list);
    root->addWidget(m_body, 1);
    setScaledPadding(m_body, Qt::TopEdge, 4);

    if (m_navigator) {
        KeyboardNavigableModifier::install(m_list, *m_navigator);
        new NavigableScrollView(m_list, *m_navigator, std::function<QModelIndex(const QUuid &)>(
                                                          [this](const QUuid &id) { return m_model.indexOf(id); }));
        connect(&m_navigator->published(), &NavigatorSignals::focusedIdChanged, m_list->viewport(),
                qOverload<>(&QWidget::update));
    }
    if (m_sizeLoader)
        connect(m_sizeLoader, &SymlinkSizeLoader::objectWillChange, m_list->viewport(), qOverload<>(&QWidget::update));
    refreshHeader();
}

void MediaFileListSection::setInputs(MediaListInputs inputs)
{
    m_inputs = std::move(inputs);
    m_model.setFiles(m_inputs.files);
    // The marks and the selection live here, not in the model's rows.
    m_list->viewport()->update();
    m_empty->setText(m_inputs.emptyMessage);
    m_body->setCurrentIndex(m_inputs.files.isEmpty() ? 0 : 1);
    const QString key = mediaListKey(m_inputs.libraryPath, m_inputs.files);
    if (key != m_listKey) {
        m_listKey = key;
        startListTask();
    }
    refreshHeader();
}

void MediaFileListSection::startListTask()
{
    const quint64 revision = ++m_taskRevision;
    if (!isSymlinkList(m_inputs.files))
        return;
    if (m_sizeLoader)
        m_sizeLoader->loadSizes(m_inputs.files, AnalysisOwner::page1);
    if (m_inputs.validSymlinkCount)
        return;
    const QList<FCPMediaFile> links = m_inputs.files;
    auto count = countValidLinks;
    platform::whenFinished(QtConcurrent::run(QThreadPool::globalInstance(),
                                             [count, links] { return count ? count(links) : qint64(0); }),
                           this, [this, revision](qint64 valid) {
                               // A later list has replaced the one counted.
                               if (revision != m_taskRevision)
                                   return;
                               m_calculatedValidCount = valid;
                               refreshHeader();
                               emit validCountFinished();
                           });
}

QString MediaFileListSection::headerCountText() const
{
    return m_count->text();
}

void MediaFileListSection::refreshHeader()
{
    m_count->setText(mediaHeaderCount(m_inputs.files, m_inputs.marks, m_inputs.validSymlinkCount,
                                      m_inputs.totalSymlinkFileCount, m_calculatedValidCount)
                         .text());
}

} // namespace rc

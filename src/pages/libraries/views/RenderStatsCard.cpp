#include "pages/libraries/views/RenderStatsCard.h"
#include "ui/AlertPresenter.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "library/FCPLibrarySettings.h"
#include "library/FCPLibraryWatcher.h"
#include "model/FileSizeFormat.h"
#include "pages/libraries/views/CacheCardColors.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "platform/WhenFinished.h"
#include "ui/KindColors.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrent>

namespace rc {

namespace {

void confirmInAlert(const QString &title, const QString &message, const QString &destructive,
                    std::function<void(bool)> answered)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    alert.buttons = {{destructive, AlertButton::Role::destructive, {}},
                     {localized(QStringLiteral("cancel")), AlertButton::Role::reject, {}}};
    openAlert(QApplication::activeWindow(), alert,
              [answered = std::move(answered)](const AlertAnswer &answer) { answered(answer.button == 0); });
}

void alertInBox(const QString &title, const QString &message)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    openAlert(QApplication::activeWindow(), alert);
}

} // namespace

// ---- card ----

RenderStatsCard::RenderStatsCard(Clock &clock, Services services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)),
      m_controller(clock, m_services.deleteCache ? m_services.deleteCache : [](CacheType type, const QString &path) {
          return FCPLibraryAnalyzer::deleteCache(type, path);
      })
{
    if (!m_services.confirm)
        m_services.confirm = confirmInAlert;
    if (!m_services.alert)
        m_services.alert = alertInBox;
    if (!m_services.locations)
        m_services.locations = [](const QString &library) {
            const FCPCacheLocation cache = FCPLibraryAnalyzer::readCacheLocation(library);
            const std::optional<QString> media = FCPLibraryAnalyzer::readMediaLocation(library);
            const QString render = cache.kind == FCPCacheLocation::Kind::external ? QFileInfo(cache.url).path() : library;
            return std::pair<std::optional<QString>, std::optional<QString>>{render, media.value_or(library)};
        };
    auto *stack = new ScaledVBoxLayout(this, 8);
    this->setLayout(stack);
    setScaledPadding(this, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge, 10);
    auto *header = new QWidget(this);
    auto *row = new ScaledHBoxLayout(header, 6);
    header->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    auto *gear = new SymbolButton(QStringLiteral("gearshape.2.fill"), shellcolors::secondaryText(), QString(),
                                  TextStyle::caption, header);
    gear->setEnabled(true);
    gear->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A picture beside the title, not a control: no Tab stop.
    gear->setFocusPolicy(Qt::NoFocus);
    row->addWidget(gear);
    row->addWidget(styledLabel(localized(QStringLiteral("render_and_cache_files")), TextStyle::caption,
                               shellcolors::secondaryText(), header));
    row->addStretch();
    m_total = styledLabel(QString(), TextStyle::caption, kindcolors::primaryText(), header, QFont::DemiBold);
    row->addWidget(m_total);
    m_deleteAll = new SymbolButton(QStringLiteral("trash"), trashColor(0), QString(), TextStyle::caption, header);
    m_deleteAll->setAccessibleName(
        UiText::format(QStringLiteral("delete_named %@"), {localized(QStringLiteral("render_and_cache_files"))}));
    connect(m_deleteAll, &QToolButton::clicked, &m_controller, &RenderCardController::requestDeleteAll);
    row->addWidget(m_deleteAll);
    stack->addWidget(header);
    auto *groups = new QWidget(this);
    auto *groupStack = new ScaledVBoxLayout(groups, 10);
    groups->setLayout(groupStack);
    groupStack->setContentsMargins(0, 0, 0, 0);
    m_render = new CacheGroupSection(CacheGroup::renderCache, m_services.files, groups);
    m_converted = new CacheGroupSection(CacheGroup::convertedMedia, m_services.files, groups);
    for (CacheGroupSection *section : {m_render, m_converted}) {
        connect(section, &CacheGroupSection::deleteItemRequested, &m_controller,
                &RenderCardController::requestDeleteItem);
        groupStack->addWidget(section);
    }
    connect(m_render, &CacheGroupSection::deleteGroupRequested, &m_controller,
            [this] { m_controller.requestDeleteGroup(CacheGroup::renderCache); });
    connect(m_converted, &CacheGroupSection::deleteGroupRequested, &m_controller,
            [this] { m_controller.requestDeleteGroup(CacheGroup::convertedMedia); });
    stack->addWidget(groups);
    stack->addStretch();

    connect(&m_controller, &RenderCardController::changed, this, [this] {
        refresh();
        presentConfirmation();
    });
    connect(&m_controller, &RenderCardController::cacheDeleted, this, [this](const QString &libraryPath) {
        if (m_onCacheDeleted)
            m_onCacheDeleted(libraryPath);
        remeasureWatchedLibrary();
    });
    connect(&m_controller, &RenderCardController::deletionFailed, this, [this](CacheType type, const QString &reason) {
        m_services.alert(localized(QStringLiteral("delete_cache_failed")),
                         cacheTypeLocalizedName(type) + QStringLiteral(": ") + reason);
    });
    if (FCPLibraryWatcher *watcher = m_services.watcher) {
        for (auto signal : {&FCPLibraryWatcher::currentRenderStatsChanged, &FCPLibraryWatcher::isWatchingChanged})
            connect(watcher, signal, this, [this, watcher] {
                m_controller.setWatcherState(watcher->isWatching(), watcher->libraryPath(),
                                             watcher->currentRenderStats());
            });
    }
    refresh();
}

RenderStatsCard::~RenderStatsCard() = default;

void RenderStatsCard::setLibrary(std::optional<QString> libraryPath, FCPRenderStats stored)
{
    const bool moved = libraryPath != m_controller.libraryPath();
    m_controller.setLibrary(libraryPath, stored);
    if (!moved)
        return;
    m_renderLocation.reset();
    m_convertedLocation.reset();
    const quint64 revision = ++m_locationRevision;
    if (libraryPath) {
        auto read = m_services.locations;
        const QString library = *libraryPath;
        platform::whenFinished(QtConcurrent::run(QThreadPool::globalInstance(), [read, library] { return read(library); }),
                               this, [this, revision](std::pair<std::optional<QString>, std::optional<QString>> found) {
                                   if (revision != m_locationRevision)
                                       return;
                                   m_renderLocation = found.first;
                                   m_convertedLocation = found.second;
                                   refresh();
                               });
    }
    if (isVisible())
        syncWatch();
    refresh();
}

void RenderStatsCard::remeasureWatchedLibrary()
{
    // The watcher remeasures only the render figures after a change in the
    // caches (rendering writes there all the time), but the total it shows
    // holds the deleted files too: watching anew measures both at once.
    FCPLibraryWatcher *watcher = m_services.watcher;
    const std::optional<QString> library = m_controller.libraryPath();
    if (watcher && library && watcher->isWatching() && watcher->libraryPath() == library)
        watcher->startWatching(*library);
}

void RenderStatsCard::syncWatch()
{
    FCPLibraryWatcher *watcher = m_services.watcher;
    if (!watcher)
        return;
    if (m_controller.libraryPath())
        watcher->startWatching(*m_controller.libraryPath());
    else
        watcher->stopWatching();
}

void RenderStatsCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_services.watcher && m_controller.libraryPath())
        m_services.watcher->startWatching(*m_controller.libraryPath());
}

void RenderStatsCard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_services.watcher)
        m_services.watcher->stopWatching();
}

void RenderStatsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, page1colors::card());
}

void RenderStatsCard::refresh()
{
    const FCPRenderStats &stats = m_controller.effectiveStats();
    const qint64 total = RenderCardController::total(stats);
    m_total->setText(formatFileSize(total, NoSizeText::zeroKBAtZero));
    setLabelColor(m_total, m_controller.highlightChange() ? kindcolors::orange() : kindcolors::primaryText());
    m_deleteAll->setColor(trashColor(total));
    m_deleteAll->setEnabled(m_controller.canDeleteAll());
    const QSet<CacheType> &highlighted = m_controller.highlightedTypes();
    m_render->setContent(stats.renderFilesBytes + stats.analysisFilesBytes,
                         cacheItemsOf(CacheGroup::renderCache, stats, highlighted),
                         m_controller.libraryPath() ? m_renderLocation : std::nullopt);
    m_converted->setContent(stats.transcodedMediaBytes + stats.proxyMediaBytes,
                            cacheItemsOf(CacheGroup::convertedMedia, stats, highlighted),
                            m_controller.libraryPath() ? m_convertedLocation : std::nullopt);
}

void RenderStatsCard::presentConfirmation()
{
    const DeleteState state = m_controller.deleteState();
    using Kind = DeleteState::Kind;
    if (m_presenting || (state.kind != Kind::confirmingSingle && state.kind != Kind::confirmingGroup
                         && state.kind != Kind::confirmingAll))
        return;
    QString title;
    QString message;
    QString destructive = localized(QStringLiteral("delete"));
    if (state.kind == Kind::confirmingSingle) {
        title = localized(QStringLiteral("delete_cache"));
        message = UiText::format(QStringLiteral("delete_cache_confirmation %@"), {cacheTypeLocalizedName(state.type)});
    } else if (state.kind == Kind::confirmingGroup) {
        title = localized(QStringLiteral("delete_group"));
        message = UiText::format(QStringLiteral("delete_group_confirmation %@ %@"),
                                 {cacheGroupLocalizedName(state.group), cacheGroupRegenerationText(state.group)});
    } else {
        title = localized(QStringLiteral("delete_all_cache"));
        message = localized(QStringLiteral("delete_render_cache_confirmation"));
        destructive = localized(QStringLiteral("delete_all"));
    }
    // The pending type or group is read before the alert resets the state,
    // and the alert runs after the signal that asked for it has returned.
    m_presenting = true;
    QMetaObject::invokeMethod(
        this,
        [this, title, message, destructive] {
            QPointer<RenderStatsCard> self(this);
            m_services.confirm(title, message, destructive, [self](bool confirmed) {
                if (!self)
                    return;
                self->m_presenting = false;
                if (confirmed)
                    self->m_controller.confirm();
                else
                    self->m_controller.cancel();
            });
        },
        Qt::QueuedConnection);
}

} // namespace rc

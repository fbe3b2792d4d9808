#include "shell/ContentView.h"

#include "appservices/AppPreferences.h"
#include "core/Debouncer.h"
#include "shell/AuthenticatedContentView.h"
#include "shell/SegmentedTabBar.h"
#include "shell/StartupScreen.h"
#include "ui/UITextSizeScaling.h"
#include "core/Log.h"

#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

namespace rc {
namespace {

QWidget *spacer(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return widget;
}

} // namespace

ContentView::ContentView(StartupScreenSource &bootstrap, AppPreferences &preferences, ShellPageServices services,
                         Clock &clock, QWidget *parent)
    : QMainWindow(parent), m_preferences(preferences), m_bootstrap(&bootstrap),
      m_pausePreloading(services.pauseMetadataPreloading), m_resumePreloading(services.resumeMetadataPreloading),
      m_inactivePause(std::make_unique<Debouncer>(
          std::chrono::milliseconds(500),
          [this] {
              if (m_pausePreloading)
                  m_pausePreloading(false);
          },
          clock))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Reelcask"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    setUnifiedTitleAndToolBarOnMac(true);

    m_content = new AuthenticatedContentView(bootstrap, preferences, std::move(services), this);
    setCentralWidget(m_content);
    m_content->startupScreen()->installEventFilter(this);
    m_content->installEventFilter(this);

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->addWidget(spacer(toolbar));
    toolbar->addWidget(m_content->pageSwitcher());
    toolbar->addWidget(spacer(toolbar));
    toolbar->addWidget(m_content->previewToggle());
    addToolBar(Qt::TopToolBarArea, toolbar);

    connect(&preferences, &AppPreferences::uiTextSizeChanged, this, &ContentView::applyTextSize);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ContentView::handleApplicationStateChange);
    applyTextSize();
}

ContentView::~ContentView() = default;

namespace {

QSize cappedByScreen(double width, double height, std::optional<QSize> availableScreenSize)
{
    if (availableScreenSize) {
        width = std::min(width, 0.95 * availableScreenSize->width());
        height = std::min(height, 0.95 * availableScreenSize->height());
    }
    return {int(width), int(height)};
}

} // namespace

QSize ContentView::minimumWindowSize(double scale, std::optional<QSize> availableScreenSize)
{
    // Half of a 1920-pixel screen at the small text size, so that the
    // window tiles beside another one.
    return cappedByScreen(kMinimumWidth * scale, kMinimumHeight * scale, availableScreenSize);
}

QSize ContentView::defaultWindowSize(double scale, std::optional<QSize> availableScreenSize)
{
    return cappedByScreen(1280 * scale, 900 * scale, availableScreenSize);
}

QSize ContentView::sizeAfterMinimumChange(QSize size, QSize oldMinimum, QSize newMinimum)
{
    const auto length = [](int current, int oldMin, int newMin) {
        if (current <= oldMin + 1)
            return newMin;
        return std::max(current, newMin);
    };
    return {length(size.width(), oldMinimum.width(), newMinimum.width()),
            length(size.height(), oldMinimum.height(), newMinimum.height())};
}

void ContentView::applyTextSize()
{
    applyUITextSize(this, m_preferences.uiTextSize());
    std::optional<QSize> available;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry().size();
    const QSize oldMinimum = minimumSize();
    const QSize newMinimum = minimumWindowSize(uiFontScale(m_preferences.uiTextSize()), available);
    setMinimumSize(newMinimum);
    if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        resize(sizeAfterMinimumChange(size(), oldMinimum, newMinimum));
}

void ContentView::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous() || !m_bootstrap)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    logLine(QStringLiteral("⏱️ [Startup] ContentView.onAppear 시작"));
    m_bootstrap->startIfNeeded();
    logLine(QStringLiteral("⏱️ [Startup] startIfNeeded 반환: %1ms — phase=%2")
                .arg(elapsed.elapsed())
                .arg(StartupScreenSource::phaseName(m_bootstrap->phase())));
    m_appeared = true;
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // After this paint has ended, so the first frame is complete.
        QMetaObject::invokeMethod(this, &ContentView::firstPainted, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void ContentView::handleApplicationStateChange(Qt::ApplicationState state)
{
    m_inactivePause->cancel();
    switch (state) {
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        if (m_pausePreloading)
            m_pausePreloading(true);
        break;
    case Qt::ApplicationInactive:
        m_inactivePause->schedule();
        break;
    case Qt::ApplicationActive:
        if (m_resumePreloading)
            m_resumePreloading();
        break;
    }
}

} // namespace rc

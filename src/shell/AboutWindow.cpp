#include "shell/AboutWindow.h"

#include "appservices/AppPreferences.h"
#include "appservices/AppVersionInfo.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "shell/ShellIcons.h"
#include "shell/SupportContact.h"
#include "ui/OpenPanels.h"
#include "ui/UITextSizeScaling.h"
#include "ui/WindowGeometry.h"
#include "core/Localizable.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace rc {
namespace {

// A text style of the Mac's type scale (body 13 points), against this
// desktop's body font.
QFont scaledStyle(const QWidget *widget, double points, bool bold)
{
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * points / 13.0 * uiFontScaleOf(widget));
    font.setBold(bold);
    return font;
}

QLabel *secondaryLabel(const QString &text, QWidget *parent, double opacity = 1.0)
{
    auto *label = new QLabel(text, parent);
    QColor color = shellcolors::secondaryText();
    color.setAlphaF(opacity);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Drags the window by its background.
class AboutWindow final : public QWidget
{
public:
    AboutWindow() : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A window with only a close button closes on Escape, as a dialog does.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && windowHandle())
            windowHandle()->startSystemMove();
    }
};

} // namespace

AboutView::AboutView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutView"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, shellcolors::grey(0.12));
    setPalette(palette);
}

QString AboutView::versionLine()
{
    const AppVersionInfo version = AppVersionInfo::current();
    return localized(QStringLiteral("about_version_format"))
        .arg(version.shortVersion.value_or(QStringLiteral("?")), version.buildNumber.value_or(QStringLiteral("?")));
}

AboutWindowPresenter &AboutWindowPresenter::shared()
{
    static AboutWindowPresenter presenter;
    return presenter;
}

void AboutWindowPresenter::show(AppPreferences &preferences)
{
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    auto *window = new AboutWindow;
    window->setObjectName(QStringLiteral("aboutWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The title bar is the window manager's, and the title is what a
    // screen reader and the window list name the window by.
    window->setWindowTitle(localized(QStringLiteral("menu_about")));
    // The size is read once, when the window is built.
    applyUITextSize(window, preferences.uiTextSize());

    auto *view = new AboutView(window);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(scaled(view, 32), scaled(view, 44), scaled(view, 32), scaled(view, 32));
    column->setSpacing(scaled(view, 12));

    auto *icon = new QLabel(view);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    const int iconSide = scaled(view, 110);
    icon->setFixedSize(iconSide, iconSide);
    icon->setPixmap(applicationIconPixmap(iconSide * int(view->devicePixelRatioF() + 0.5)));
    icon->setScaledContents(true);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto *name = new QLabel(QStringLiteral("Reelcask"), view);
    name->setFont(scaledStyle(view, 22, true));
    column->addWidget(name, 0, Qt::AlignHCenter);

    auto *tagline = secondaryLabel(localized(QStringLiteral("about_tagline")), view);
    tagline->setFont(scaledStyle(view, 15, false));
    tagline->setWordWrap(true);
    column->addWidget(tagline);

    if (const auto address = supportEmailAddress()) {
        auto *mail = new QPushButton(*address, view);
        mail->setFlat(true);
        mail->setCursor(Qt::PointingHandCursor);
        mail->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(shellcolors::accent().name()));
        QObject::connect(mail, &QPushButton::clicked, mail, [] {
            if (const auto url = supportMailUrl())
                QDesktopServices::openUrl(*url);
        });
        column->addWidget(mail, 0, Qt::AlignHCenter);
    }

    auto *version = secondaryLabel(AboutView::versionLine(), view);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setFont(scaledStyle(view, 12, false));
    column->addWidget(version);

    column->addSpacing(scaled(view, 2));
    auto *copyright = secondaryLabel(localized(QStringLiteral("about_copyright")), view, 0.7);
    copyright->setFont(scaledStyle(view, 10, false));
    column->addWidget(copyright);

    auto *artwork = secondaryLabel(localized(QStringLiteral("about_icons_credit")), view, 0.7);
    artwork->setObjectName(QStringLiteral("aboutIconsCredit"));
    artwork->setFont(scaledStyle(view, 10, false));
    artwork->setWordWrap(true);
    column->addWidget(artwork);

    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(view);
    window->setFixedWidth(scaled(view, 380));
    window->adjustSize();
    window->setFixedSize(window->size());
    // Over the main window, as a dialog of it.
    if (QWidget *owner = openPanelHostWindow(); owner && owner != window)
        placeOver(window, owner);
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());

    m_window = window;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace rc

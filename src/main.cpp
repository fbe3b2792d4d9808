#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QStyleFactory>

namespace {

// The whole application is dark, as on the Mac it was designed for.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(30, 30, 32), base(22, 22, 24), text(230, 230, 232), accent(10, 132, 255);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(44, 44, 46));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 124));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 124));
    return p;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Reelcask"));
    QApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Reelcask"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}

#include "shell/DarkAppearance.h"

#include "shell/ShellStyle.h"
#include "ui/ButtonNames.h"
#include "ui/FocusRing.h"
#include "ui/ShellColors.h"

#include <QApplication>
#include <QPalette>

namespace rc {

void applyDarkAppearance(QApplication &application)
{
    application.setStyle(new ShellStyle);
    QPalette p;
    const QColor window(30, 30, 32), base(22, 22, 24), text(230, 230, 232), accent(10, 132, 255);
    const QColor disabled(120, 120, 124);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(44, 44, 46));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    // Selections carry white text: the fill that keeps 4.5:1 against it.
    p.setColor(QPalette::Highlight, shellcolors::accentFill());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Light, QColor(70, 70, 74));
    p.setColor(QPalette::Midlight, QColor(56, 56, 60));
    p.setColor(QPalette::Mid, QColor(40, 40, 42));
    p.setColor(QPalette::Dark, QColor(16, 16, 18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    application.setPalette(p);
    // Every window shows where the keyboard focus is, and every icon
    // button has a name.
    FocusRing::install(application);
    ButtonNames::install(application);
}

} // namespace rc

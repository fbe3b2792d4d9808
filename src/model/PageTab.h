#pragma once

#include "core/JsonEnumTexts.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace rc {

// The three pages of the main window, in tab-bar order. Identified by raw text.
enum class PageTab { page1, page2, page3 };

inline size_t qHash(PageTab tab, size_t seed = 0) noexcept { return ::qHash(int(tab), seed); }

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::PageTab> {
    static constexpr std::array<std::pair<rc::PageTab, const char *>, 3> values{
        {{rc::PageTab::page1, "page1"}, {rc::PageTab::page2, "page2"}, {rc::PageTab::page3, "page3"}}};
};

namespace rc {

inline QString pageTabText(PageTab tab) { return json::enumText(tab); }
inline std::optional<PageTab> pageTabFromText(const QString &text) { return json::enumFromText<PageTab>(text); }
inline QList<PageTab> allPageTabs() { return {PageTab::page1, PageTab::page2, PageTab::page3}; }

// Catalog keys of the page's title ("page_1") and tooltip ("page_1_tooltip").
QString pageTabTitleKey(PageTab tab);
QString pageTabTooltipKey(PageTab tab);
// The page's title and tooltip in the user's language.
QString pageTabTitle(PageTab tab);
QString pageTabTooltip(PageTab tab);

} // namespace rc

#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace rc {

// `text` as an absolute http or https URL with a host; nothing for any other
// text. The endpoints and pages the application talks to or opens are such
// URLs only: never a local file, another scheme or a relative reference.
std::optional<QUrl> webUrl(const QString &text);

} // namespace rc

#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace rc {

// The support e-mail address of this installation: the "supportEmail"
// setting when it is one plain address (no second recipient, header or body
// can ride along), else nothing.
std::optional<QString> supportEmailAddress();
// "mailto:" and that address.
std::optional<QUrl> supportMailUrl();

} // namespace rc

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace rc {

// The description ("desc" tag) of an ICC colour profile: the ASCII text of a
// version 2 "desc" record or the first string of a version 4 "mluc" record.
// Nothing when the profile has no readable description. Every offset and
// length is checked against the data (the profile comes from the image).
std::optional<QString> iccProfileName(const QByteArray &profile);

} // namespace rc

#pragma once

#include <QString>

namespace rc {

// Size texts repeat ("1.2 GB" for many files of a shoot): each decoding
// thread keeps the last text seen in each of a few slots, and a record
// whose text equals one takes that one's storage instead of its own (a
// text of its own is an allocation of 32-48 bytes a file, for as long as
// the record is held). Any thread.
const QString &sharedSizeText(const QString &text);

} // namespace rc

#pragma once

// The keys by which records of one linked media file are recognised across
// its forms (original, link, missing reference), whatever copy suffix the
// editor gave the name and whether the size is known. Compared as whole
// texts; nothing parses them back.

#include "model/FCPMediaFile.h"

#include <QString>

#include <optional>

namespace rc {

struct LinkIdentityKeys {
    QString normalizedName;            // copy suffix removed, lower-cased
    QString contextKey;                // event folder context, "|", media kind
    std::optional<QString> primaryKey; // normalizedName, "|", size (size >= 1 only)
    QString fallbackKey;               // contextKey, "|", normalizedName

    // With no size given, the record's own sizeBytes.
    static LinkIdentityKeys make(const FCPMediaFile &file, std::optional<qint64> sizeBytes = std::nullopt);
};

} // namespace rc

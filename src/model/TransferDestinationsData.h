#pragma once

#include "core/JsonDecoded.h"
#include "model/Page3ExternalDestination.h"
#include "model/TransferDestination.h"

#include <QByteArray>
#include <QList>

namespace rc {

// The whole content of transfer_destinations.json: page 3's library-to-folder
// destinations and its external-move destinations, in the order shown.
struct TransferDestinationsData {
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion; // read and compared with nothing; always written as 1
    QList<TransferDestination> destinations;
    QList<Page3ExternalDestination> externalDestinations;

    QJsonValue toJson() const;
    // "version" and "destinations" are required; a missing
    // "externalDestinations" (files from before it existed) is an empty list.
    // The lists are read entry by entry: one destination that does not decode
    // is left out (its failure goes to `skipped` for the caller's log line)
    // instead of costing the user every destination of both kinds.
    static json::Decoded<TransferDestinationsData> fromJson(const QJsonValue &value, const QString &path,
                                                            QList<json::DecodeError> *skipped = nullptr);

    // The file's bytes, through a plain JSON coder rather than the shared one:
    // compact, default value forms. The two give the same file because no
    // destination holds a date (the only form in which they differ).
    QByteArray encodedFile() const;
    static json::Decoded<TransferDestinationsData> decodeFile(const QByteArray &bytes,
                                                              QList<json::DecodeError> *skipped = nullptr);
};

} // namespace rc

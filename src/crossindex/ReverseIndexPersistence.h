#pragma once

#include "crossindex/StoredCrossAnalysisIndex.h"
#include "storage/ReverseIndexView.h"
#include "storage/StoredLibraryData.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <expected>
#include <optional>

namespace rc {

// Writing "cross_analysis_index.json". Runs on any thread.
namespace ReverseIndexPersistence {

// Writing only: a start reads the file as SavedIndexForAdoption.

// What one save writes, copied on the main thread (the containers are
// implicitly shared, so the copy is cheap and stays stable while the index
// goes on changing).
struct Snapshot {
    MediaSourceReferenceIndex primaryIndex;
    MediaSourceReferenceIndex stableKeyIndex;
    // The file lists of the libraries the two dictionaries hold.
    QHash<QString, StoredLibraryData> indexedLibraries;
    QDateTime storedAt;
};

// The file's bytes. The snapshot hash is computed here from the libraries
// the dictionaries hold, so a saved file is adopted at the next start only
// when the library store then holds exactly what the index was made of.
std::expected<QByteArray, QString> encode(const Snapshot &snapshot);

} // namespace ReverseIndexPersistence
} // namespace rc

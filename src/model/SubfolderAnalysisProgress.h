#pragma once

#include <QString>

#include <optional>

namespace rc {

// Where one subfolder's analysis against the libraries stands. A failed
// state carries the reason for the life of the process only; two failed
// states are equal whatever their reasons, since the page compares states to
// decide what to draw, not why.
struct SubfolderAnalysisState {
    enum class Kind { notStarted, queued, analyzing, completed, failed };
    Kind kind = Kind::notStarted;
    QString failure; // failed only

    static SubfolderAnalysisState notStarted() { return {}; }
    static SubfolderAnalysisState queued() { return {Kind::queued, {}}; }
    static SubfolderAnalysisState analyzing() { return {Kind::analyzing, {}}; }
    static SubfolderAnalysisState completed() { return {Kind::completed, {}}; }
    static SubfolderAnalysisState failed(QString reason) { return {Kind::failed, std::move(reason)}; }

    bool operator==(const SubfolderAnalysisState &other) const { return kind == other.kind; }
};

// One subfolder's analysis progress, published by the registry under the
// subfolder's path.
struct SubfolderAnalysisProgress {
    QString url; // the subfolder's absolute path
    SubfolderAnalysisState state;
    qint64 filesAnalyzed = 0;
    qint64 totalFiles = 0;
};

} // namespace rc

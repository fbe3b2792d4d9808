#pragma once

namespace rc {

struct FCPMediaFile;
struct MatchedFile;
struct MediaFile;

// The one order of media file lists: every video before every audio file,
// every audio file before every image, and within a kind by name in the
// Finder's order (core/FinderOrder: letters without regard to case, digits by
// value). A strict order: names the Finder finds equal give false both ways,
// so only a stable sort keeps such files in their order.
//   std::sort(files.begin(), files.end(), mediaKindThenNameOrder);
struct MediaKindThenNameOrder {
    bool operator()(const MediaFile &a, const MediaFile &b) const;
    bool operator()(const FCPMediaFile &a, const FCPMediaFile &b) const;
    bool operator()(const MatchedFile &a, const MatchedFile &b) const; // by fileName
};

inline constexpr MediaKindThenNameOrder mediaKindThenNameOrder{};

} // namespace rc

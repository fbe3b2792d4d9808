#pragma once

// The forms in which a file is a key of the usage answers: the reverse
// index, the folder and file analyses, the usage state and the rebuild make
// their keys here and look them up by the same rules, so that no answer
// depends on which side (a library's link or a folder's scan) came first.
// All pure; safe from any thread.

#include <QString>

#include <optional>

namespace rc {

// A path as a usage key: its canonical (NFC) text. A name stored decomposed
// on disk and the same name composed in a library's link text are one key.
// The path is otherwise taken as it is (no standardizing, case kept: on a
// case-sensitive disk "Clip.mov" and "clip.mov" are two files).
QString usagePathKey(const QString &path);

// The file a link's target text names, as a usage key: a relative target is
// resolved against the folder that holds the link (`linkPath` is the link's
// own location), exactly as the link resolution resolves it, then taken in
// its canonical text. An absolute target is standardized.
QString usageLinkTargetKey(const QString &target, const QString &linkPath);
// The same for an optional target; nothing without one.
std::optional<QString> usageLinkTargetKey(const std::optional<QString> &target, const QString &linkPath);

// The name-size key: the lower-cased canonical name, U+0000, the size in
// decimal. Empty for sizes below 1 byte, which never make a key.
QString usageNameSizeKey(const QString &fileName, qint64 sizeBytes);

} // namespace rc

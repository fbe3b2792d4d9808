#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace rc::platform {

// The tree's one "same path or inside" rule (core re-exports it; it lives here
// because the platform layer, below core, needs it too).
//
// True when `path` is `folder` itself or lies below it, by whole pieces:
// "/a/Event 2" is not inside "/a/Event". The texts are compared as given
// (lexical and case-sensitive; standardize first where spellings may differ).
// What lies below `folder` begins with `folder` and one "/", the folder's own
// trailing slash counting as that one: "/a/b/" holds "/a/b/c" and itself but
// not "/a/b", while "/a/b" holds "/a/b/". Every absolute path is inside "/";
// an empty folder holds nothing.
bool isSameOrInside(QStringView path, QStringView folder);

// What follows `folder` and its "/" in a path strictly inside it ("b/c.mov"
// for "/a/b/c.mov" in "/a"), by the rule above; nothing for the folder
// itself (with or without a trailing slash) and for paths outside it. The
// rest is given as it stands: "/a//b" leaves "/b".
std::optional<QString> pathBelow(QStringView path, QStringView folder);

// The entry directly inside `folder` on the way to `path`, as a prefix of
// `path` ("/Volumes/Media" for "/Volumes/Media/Clips/a.mov" in "/Volumes");
// nothing for the folder itself and for paths outside it.
std::optional<QString> topFolderBelow(const QString &path, QStringView folder);

} // namespace rc::platform

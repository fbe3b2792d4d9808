#pragma once

#include <QUuid>

namespace rc {

// A fresh random (version 4) id for a node of a scanned or restored tree.
// Such ids only tell nodes apart while the tree lives, and a tree of half a
// million entries takes one for each: QUuid::createUuid asks the system's
// generator every time (over a microsecond a call here, more than the stat
// of the file), so each thread draws from its own generator, seeded once
// from the system's.
QUuid newTreeNodeId();

} // namespace rc

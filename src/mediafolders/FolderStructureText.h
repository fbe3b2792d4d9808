#pragma once

// The structure file's text made in pieces and handed on in order, so that a
// structure of hundreds of thousands of files is never one buffer: the
// record's keyed form is cut where its file and subfolder lists open and
// close, each list's records are encoded in runs of a bounded size on the
// shared pool, side by side, a few runs ahead of the one being handed on.
// The bytes are exactly those of the record's keyed form.

#include "model/CachedMediaFolderStructure.h"

#include <QtGlobal>

#include <functional>

namespace rc::structurefiles {

// Takes the next piece of the text; false refuses it (the rest is not made).
using TextSink = std::function<bool(const char *data, qsizetype size)>;

enum class TextOutcome {
    complete,   // the whole text was handed on
    unwritable, // a value cannot be written (a number that is not finite)
    refused,    // the sink refused a piece
};

TextOutcome streamStructureText(const CachedMediaFolderStructure &structure, const TextSink &put);

} // namespace rc::structurefiles

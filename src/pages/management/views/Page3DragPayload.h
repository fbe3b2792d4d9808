#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace rc::page3 {

// The one text that carries media file ids between page 3's drag sources
// (media rows, assigned rows) and its drop targets (cards, the embed queue,
// the media list).
//
// Written as 36-character upper-case UUID texts joined by "," with no
// blanks. Read by splitting at ",", dropping empty pieces and skipping every
// piece that is not exactly a UUID text (braces or blanks make it foreign),
// in the payload's order; a repeated id stays repeated, the receivers decide.
QString encodeDragPayload(const QList<QUuid> &ids);
QList<QUuid> decodeDragPayload(const QString &payload);
// The upper-case text of one id, as the producers write it.
QString dragIdText(const QUuid &id);

// Beside the payload, in the same form: the dragged files it leaves out.
inline constexpr char kLeftOutDragFormat[] = "application/x-reelcask-left-out-ids";

} // namespace rc::page3

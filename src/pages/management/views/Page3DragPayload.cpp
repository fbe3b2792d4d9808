#include "pages/management/views/Page3DragPayload.h"

#include <QStringList>

namespace rc::page3 {

QString dragIdText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString encodeDragPayload(const QList<QUuid> &ids)
{
    QStringList pieces;
    pieces.reserve(ids.size());
    for (const QUuid &id : ids)
        pieces.append(dragIdText(id));
    return pieces.join(QLatin1Char(','));
}

QList<QUuid> decodeDragPayload(const QString &payload)
{
    QList<QUuid> ids;
    const QStringList pieces = payload.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        // QUuid also reads braced texts; the payload's form is the bare one.
        if (piece.size() != 36)
            continue;
        const QUuid id = QUuid::fromString(piece);
        if (id.isNull() && piece != QStringLiteral("00000000-0000-0000-0000-000000000000"))
            continue;
        ids.append(id);
    }
    return ids;
}

} // namespace rc::page3

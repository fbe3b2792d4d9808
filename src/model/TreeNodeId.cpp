#include "model/TreeNodeId.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace rc {

QUuid newTreeNodeId()
{
    thread_local QRandomGenerator64 generator = [] {
        std::array<quint32, 16> seed;
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        return QRandomGenerator64(seed.data(), qsizetype(seed.size()));
    }();
    const quint64 bits[2] = {generator.generate(), generator.generate()};
    QUuid id;
    std::memcpy(&id.data1, &bits[0], sizeof id.data1);
    std::memcpy(&id.data2, reinterpret_cast<const char *>(&bits[0]) + 4, sizeof id.data2);
    std::memcpy(&id.data3, reinterpret_cast<const char *>(&bits[0]) + 6, sizeof id.data3);
    std::memcpy(id.data4, &bits[1], sizeof id.data4);
    // The version and variant bits QUuid::createUuid sets.
    id.data3 = ushort((id.data3 & 0x0FFF) | 0x4000);
    id.data4[0] = uchar((id.data4[0] & 0x3F) | 0x80);
    return id;
}

} // namespace rc

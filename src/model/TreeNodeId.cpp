#include "model/TreeNodeId.h"

#include "core/FastThreadLocal.h"

#include <QRandomGenerator>

#include <array>
#include <bit>
#include <cstring>

namespace rc {
namespace {

// xoshiro256**: 128 random bits in a few operations, inline. The Mersenne
// twister behind QRandomGenerator64 costs two library calls per id, and a
// scan draws one id for every file. Its numbers only tell nodes apart.
class NodeIdBits
{
public:
    NodeIdBits()
    {
        // Seeded from the system's generator, which never gives all zeros
        // in practice; one fixed word keeps the state valid even then.
        QRandomGenerator::system()->fillRange(m_state.data(), qsizetype(m_state.size()));
        m_state[3] |= 1;
    }

    quint64 next()
    {
        const quint64 result = std::rotl(m_state[1] * 5, 7) * 9;
        const quint64 t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = std::rotl(m_state[3], 45);
        return result;
    }

private:
    std::array<quint64, 4> m_state{};
};

} // namespace

QUuid newTreeNodeId()
{
    thread_local NodeIdBits generator RC_FAST_THREAD_LOCAL;
    const quint64 bits[2] = {generator.next(), generator.next()};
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

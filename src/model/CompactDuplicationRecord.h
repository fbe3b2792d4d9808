#pragma once

#include "core/JsonDecoded.h"
#include "model/FileDuplicationInfo.h"

#include <QByteArray>

namespace rc {

// One FileDuplicationInfo packed into one block of bytes, the form the
// duplicate tracker holds a million of: texts in UTF-8 with their lengths,
// dates and numbers as variable-length integers, a location's path without
// the file name when it ends in the identity's own name, a volume UUID that
// repeats the volume name left out. A map of a million records seen twice
// holds 425 MB so, against 1,404 MB unpacked (every string, list and header
// of the unpacked record an allocation of its own).
//
// expanded() gives back exactly the record that was packed (texts, dates
// to the millisecond, null dates, the order of the locations); records are
// packed when they change and unpacked when they are read. Implicitly
// shared, like the QByteArray it is.
class CompactDuplicationRecord
{
public:
    CompactDuplicationRecord() = default;
    explicit CompactDuplicationRecord(const FileDuplicationInfo &info);

    FileDuplicationInfo expanded() const;
    // Read from the first bytes, without unpacking the rest.
    qsizetype locationCount() const;
    // The bytes held, for measuring.
    qsizetype packedSize() const { return m_bytes.size(); }

    // The keyed JSON form is the unpacked record's.
    QJsonValue toJson() const { return expanded().toJson(); }
    void writeJson(json::StreamWriter &out) const { expanded().writeJson(out); }
    static bool readJson(json::PullReader &in, CompactDuplicationRecord &out);

private:
    QByteArray m_bytes;
};

} // namespace rc

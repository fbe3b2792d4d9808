#include "model/Page3DisplaySnapshot.h"

namespace rc {

const Page3DisplaySnapshot &Page3DisplaySnapshot::empty()
{
    static const Page3DisplaySnapshot snapshot;
    return snapshot;
}

} // namespace rc

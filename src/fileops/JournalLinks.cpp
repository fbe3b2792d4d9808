#include "fileops/JournalLinks.h"

#include "core/Log.h"
#include "fileops/SymlinkTargetSwap.h"
#include "platform/SymbolicLink.h"

namespace rc {

int repointEntryLinks(const JournalEntry &entry, const QString &tag)
{
    int turned = 0;
    for (const JournalEntry::Link &link : entry.links) {
        const auto text = platform::symbolicLinkDestination(link.path);
        if (!text || *text == entry.destination)
            continue; // no link there, or already turned
        if (*text != link.expected) {
            logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" 다른 곳을 가리키게 된 링크는 그대로 둠: ") + link.path);
            continue;
        }
        if (rc::swapSymlinkTargetIfUnchanged(link.path, link.expected, entry.destination, tag) ==
            rc::SymlinkSwapOutcome::swapped)
            ++turned;
    }
    return turned;
}

} // namespace rc

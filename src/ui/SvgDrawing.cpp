#include "ui/SvgDrawing.h"

#include "core/Log.h"
#include "platform/ProgramModule.h"

namespace rc {
namespace {

SvgDrawingEntry openModule()
{
    const auto entry = platform::programModuleEntry(QStringLiteral(RC_SVG_MODULE_FILE),
                                                    QStringLiteral(RC_SVG_MODULE_PATH), kSvgDrawingEntry);
    if (!entry) {
        logLine(QStringLiteral("❌ [Symbols] SVG 모듈을 열 수 없음, SVG 기호는 비어 있음: ") + entry.error());
        return nullptr;
    }
    return reinterpret_cast<SvgDrawingEntry>(*entry);
}

} // namespace

bool drawSvg(const QString &path, QPainter &painter, const QRectF &bounds)
{
    // Opened once, by the first drawer of any thread.
    static const SvgDrawingEntry entry = openModule();
    return entry && entry(path, painter, bounds);
}

} // namespace rc

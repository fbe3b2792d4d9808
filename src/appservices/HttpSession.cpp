#include "appservices/HttpSession.h"

#include "core/Log.h"
#include "platform/ProgramModule.h"

namespace rc {
namespace {

HttpSessionEntry openModule()
{
    const auto entry = platform::programModuleEntry(QStringLiteral(RC_HTTP_MODULE_FILE),
                                                    QStringLiteral(RC_HTTP_MODULE_PATH), kHttpSessionEntry);
    if (!entry) {
        logLine(QStringLiteral("❌ [HTTP] HTTP 모듈을 열 수 없음, 업데이트 확인과 사용 통계 없이 계속: ") + entry.error());
        return nullptr;
    }
    return reinterpret_cast<HttpSessionEntry>(*entry);
}

} // namespace

std::unique_ptr<HttpSession> makeHttpSession()
{
    // Opened once, from the GUI thread; a missing module is said once.
    static const HttpSessionEntry entry = openModule();
    return entry ? std::unique_ptr<HttpSession>(entry()) : nullptr;
}

} // namespace rc

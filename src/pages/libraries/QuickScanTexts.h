#pragma once

#include <QString>

// The catalog keys of the drive search's texts on page 1: Korean sentences,
// each looked up in the catalog where it is shown. A constant named "…Key"
// holds a catalog key.
namespace rc::quickscantexts {

inline const QString searchButtonKey = QStringLiteral("라이브러리 자동 검색");
inline const QString searchButtonTooltipKey =
    QStringLiteral("드라이브를 선택하여 Final Cut Pro 라이브러리를 자동으로 검색합니다.");
inline const QString searchingKey = QStringLiteral("검색 중");
inline const QString stopTooltipKey = QStringLiteral("자동 검색을 중단합니다.");
inline const QString stopTitleKey = QStringLiteral("자동 검색 중단");
inline const QString stopQuestionKey =
    QStringLiteral("진행 중인 자동 검색을 중단하시겠습니까?\n자동 검색으로 추가된 폴더가 모두 제거됩니다.");
inline const QString keepSearchingKey = QStringLiteral("계속 검색");
inline const QString stopKey = QStringLiteral("중단");
inline const QString outcomeTitleKey = QStringLiteral("빠른 검색");
inline const QString okKey = QStringLiteral("확인");
inline const QString noResultKey =
    QStringLiteral("스캔 결과가 없습니다. 다른 드라이브를 선택하거나 수동 추가를 사용해 주세요.");

} // namespace rc::quickscantexts

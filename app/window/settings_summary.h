#pragma once

#include <QString>
#include <QStringList>
#include <string_view>

#include "screening/screening_settings.h"

namespace korvane {

// UTF-8 text of the core as a QString.
QString FromUtf8(std::string_view utf8);

// The universe of `settings` as a person reads it: the caption, with the my-fund number for
// choice 13 ("マイファンド 2").
QString UniverseText(const UniverseRequest& universe);

// The ticked criteria of `settings`, one line each, in the window's words and numbers
// ("売買指数 0～30", "出来高増加 5日平均の1.3倍以上"); empty when none is ticked.
QStringList CriteriaLines(const ScreeningSettings& settings);

// The warnings about ticks that let stocks through without a test (WarningsOf), one sentence each
// in the window's words; empty when there is nothing to warn about.
QStringList TickWarningLines(const CriteriaSwitches& switches);

}  // namespace korvane

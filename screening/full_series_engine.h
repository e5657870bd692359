#pragma once

#include "screening/screening_engine.h"

namespace korvane {

// Every indicator over the whole series, as the routines define it.
const ScreeningEngine& FullSeriesEngine();

}  // namespace korvane

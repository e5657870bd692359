#pragma once

#include <QFont>
#include <QRect>

namespace korvane {

// The window is laid out in twips (1440 to the inch, 15 to a pixel at 96 dpi). Each edge is
// converted on its own and rounded to the nearest pixel, so controls that touch in twips touch on
// the screen too.
int TwipsToPixels(int twips, double dpi);

// The pixel rectangle of a control at (left, top) with the given size, all in twips.
QRect TwipsRect(int left, int top, int width, int height, double dpi);

// The logical dpi of the primary screen, 96 when there is none.
double ScreenDpi();

// The Japanese Gothic font of the window: proportional ("ＭＳ Ｐゴシック") or fixed-pitch
// ("ＭＳ ゴシック"). Installed stand-ins are tried in order (IPA PGothic / IPA Gothic first); when
// none is installed the default family is used with the given size and weight.
QFont GothicFont(bool proportional, double point_size, bool bold);

}  // namespace korvane

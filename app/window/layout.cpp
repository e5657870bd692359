/*
 * Converts the window's twip-based layout to screen pixels and picks its Japanese Gothic font.
 * TwipsRect converts each of a control's four edges through TwipsToPixels at a dpi that the caller
 * passes in, which ScreenDpi can supply from the primary screen. GothicFont gives Qt an ordered
 * list of family names to try.
 */
#include "app/window/layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <cmath>

namespace korvane {

int TwipsToPixels(int twips, double dpi) {
  // Scales by dpi/1440 and rounds to the nearest pixel. At 96 dpi, 1440 twips gives 96, 15 twips
  // gives 1, and 7 twips (0.47) gives 0.
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

QRect TwipsRect(int left, int top, int width, int height, double dpi) {
  const int x0 = TwipsToPixels(left, dpi);
  const int y0 = TwipsToPixels(top, dpi);
  // The right and bottom edges are converted from left+width and top+height, not from the size
  // alone. At 96 dpi, left 6 and width 6 give x0 = 0 and x1 = lround(0.8) = 1, so the width is 1,
  // where converting 6 twips alone would give 0.
  const int x1 = TwipsToPixels(left + width, dpi);
  const int y1 = TwipsToPixels(top + height, dpi);
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

double ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 0.0;
  // A missing screen or a non-positive reported dpi both fall back to 96.
  return dpi > 0 ? dpi : 96.0;
}

QFont GothicFont(bool proportional, double point_size, bool bold) {
  static const QStringList kProportional = {"IPAPGothic",      "IPA Pゴシック",    "MS PGothic",
                                            "ＭＳ Ｐゴシック", "Noto Sans CJK JP", "VL PGothic",
                                            "TakaoPGothic"};
  static const QStringList kFixedPitch = {"IPAGothic",     "IPAゴシック",           "MS Gothic",
                                          "ＭＳ ゴシック", "Noto Sans Mono CJK JP", "VL Gothic",
                                          "TakaoGothic"};
  QFont font;
  // Families are tried in list order. Each face appears under both its Latin and its Japanese name
  // so that either installed spelling matches.
  font.setFamilies(proportional ? kProportional : kFixedPitch);
  font.setPointSizeF(point_size);
  font.setBold(bold);
  return font;
}

}  // namespace korvane

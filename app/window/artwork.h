#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace korvane {

// The logo shown in the command row: a small rising candlestick chart beside the word "Velmora",
// drawn for `size` logical pixels at `device_pixel_ratio`.
QPixmap DrawLogo(QSize size, double device_pixel_ratio);

// The window icon: three candlesticks and a rising line on a green tile, at 16, 32, 48 and 64
// pixels.
QIcon DrawWindowIcon();

}  // namespace korvane

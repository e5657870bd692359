#pragma once

#include <QGroupBox>

namespace korvane {

// A frame that groups controls: filled evenly with its back colour (the palette's Window role)
// inside an etched border, its caption, if any, on the top border line. Children are placed from
// the frame's top left corner.
class EtchedFrame : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvane

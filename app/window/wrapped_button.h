#pragma once

#include <QCheckBox>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace korvane {

// A check box or option button whose caption wraps onto further lines when it is wider than the
// control, as the window's two-line captions need. text() stays the caption as given.
template <class Button>
class WrappedButton : public Button {
 public:
  using Button::Button;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    this->initStyleOption(&option);
    const bool is_radio = std::is_base_of_v<QRadioButton, Button>;
    const QStyle::ControlElement element = is_radio ? QStyle::CE_RadioButton : QStyle::CE_CheckBox;
    const QStyle::SubElement contents =
        is_radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents;
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(element, option);
    const QRect text_rect = this->style()->subElementRect(contents, &option, this);
    painter.drawItemText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         option.palette, this->isEnabled(), caption, QPalette::WindowText);
  }
};

using WrappedCheckBox = WrappedButton<QCheckBox>;
using WrappedRadioButton = WrappedButton<QRadioButton>;

}  // namespace korvane

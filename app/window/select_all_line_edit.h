#pragma once

#include <QLineEdit>

namespace korvane {

// A single-line box that selects its whole text whenever it receives the keyboard focus, by the
// Tab key or by a mouse click, so that typing replaces the value.
class SelectAllLineEdit : public QLineEdit {
 public:
  explicit SelectAllLineEdit(QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace korvane

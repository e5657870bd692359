#include "app/window/select_all_line_edit.h"

#include <QPointer>
#include <QTimer>

namespace korvane {

SelectAllLineEdit::SelectAllLineEdit(QWidget* parent) : QLineEdit(parent) {}

void SelectAllLineEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A mouse click places the cursor after the focus arrives; selecting once the click has been
  // handled keeps the whole text selected.
  QTimer::singleShot(0, this, [this] {
    if (hasFocus()) selectAll();
  });
}

}  // namespace korvane

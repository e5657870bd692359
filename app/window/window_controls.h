#pragma once

#include <array>

#include "app/window/select_all_line_edit.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace korvane {

// The controls of the main window, by their names; indexed families are arrays by index. The
// window owns the widgets; this only points at them.
struct WindowControls {
  QGroupBox* fraBmenu = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* cmdExe = nullptr;
  QPushButton* cmdEnd = nullptr;
  QPushButton* cmdREad = nullptr;
  QPushButton* cmdDateRead = nullptr;

  std::array<QCheckBox*, 10> chkKen{};
  std::array<QLabel*, 21> lblken{};
  std::array<SelectAllLineEdit*, 16> txtShuki{};
  std::array<QCheckBox*, 2> chkBoll{};
  std::array<QRadioButton*, 2> optma{};
  std::array<QRadioButton*, 2> optSTC{};

  QListWidget* lstDate = nullptr;

  QGroupBox* fraKubun = nullptr;
  std::array<QRadioButton*, 15> optKubun{};
  SelectAllLineEdit* txtUserShtNo = nullptr;

  std::array<QLineEdit*, 6> txtBmenu{};

  // One exclusive group per frame of option buttons; a button's id is its index.
  QButtonGroup* optmaGroup = nullptr;
  QButtonGroup* optSTCGroup = nullptr;
  QButtonGroup* optKubunGroup = nullptr;
};

}  // namespace korvane

#include "app/window/settings_binding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <string>

#include "app/window/select_all_line_edit.h"

namespace korvane {
namespace {

int Checked(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

std::string TextOf(const QLineEdit* box) { return box->text().toStdString(); }

Status CheckFlag(int value, const char* family, size_t index) {
  if (value == 0 || value == 1) return Status();
  return Status::Error(std::string(family) + "(" + std::to_string(index) + "): value " +
                       std::to_string(value) + " is neither 0 nor 1");
}

Status CheckOption(int index, size_t count, const char* family) {
  if (index >= 0 && static_cast<size_t>(index) < count) return Status();
  return Status::Error(std::string(family) + ": there is no option " + std::to_string(index) +
                       " (0 to " + std::to_string(count - 1) + ")");
}

void Select(QButtonGroup* group, int index) { group->button(index)->setChecked(true); }

}  // namespace

ScreeningSettings SettingsFromControls(const WindowControls& controls) {
  ScreeningSettings settings;
  for (size_t n = 0; n < settings.chkKen.size(); ++n) settings.chkKen[n] = Checked(controls.chkKen[n]);
  for (size_t n = 0; n < settings.txtShuki.size(); ++n) {
    settings.txtShuki[n] = TextOf(controls.txtShuki[n]);
  }
  for (size_t n = 0; n < settings.chkBoll.size(); ++n) {
    settings.chkBoll[n] = Checked(controls.chkBoll[n]);
  }
  settings.optma = controls.optmaGroup->checkedId();
  settings.optSTC = controls.optSTCGroup->checkedId();
  settings.optKubun = controls.optKubunGroup->checkedId();
  settings.txtUserShtNo = TextOf(controls.txtUserShtNo);
  return settings;
}

Status ApplySettingsToControls(const ScreeningSettings& settings, WindowControls& controls) {
  for (size_t n = 0; n < settings.chkKen.size(); ++n) {
    if (Status s = CheckFlag(settings.chkKen[n], "chkKen", n); !s.ok()) return s;
  }
  for (size_t n = 0; n < settings.chkBoll.size(); ++n) {
    if (Status s = CheckFlag(settings.chkBoll[n], "chkBoll", n); !s.ok()) return s;
  }
  if (Status s = CheckOption(settings.optma, controls.optma.size(), "optma"); !s.ok()) return s;
  if (Status s = CheckOption(settings.optSTC, controls.optSTC.size(), "optSTC"); !s.ok()) return s;
  if (Status s = CheckOption(settings.optKubun, controls.optKubun.size(), "optKubun"); !s.ok()) {
    return s;
  }

  for (size_t n = 0; n < settings.chkKen.size(); ++n) {
    controls.chkKen[n]->setChecked(settings.chkKen[n] == 1);
  }
  for (size_t n = 0; n < settings.txtShuki.size(); ++n) {
    controls.txtShuki[n]->setText(QString::fromStdString(settings.txtShuki[n]));
  }
  for (size_t n = 0; n < settings.chkBoll.size(); ++n) {
    controls.chkBoll[n]->setChecked(settings.chkBoll[n] == 1);
  }
  Select(controls.optmaGroup, settings.optma);
  Select(controls.optSTCGroup, settings.optSTC);
  Select(controls.optKubunGroup, settings.optKubun);
  controls.txtUserShtNo->setText(QString::fromStdString(settings.txtUserShtNo));
  return Status();
}

}  // namespace korvane

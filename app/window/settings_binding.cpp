#include "app/window/settings_binding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <string>

#include "app/window/select_all_line_edit.h"

namespace korvane {

// The controls behind the settings: chkKen(n) ticks criterion n, txtShuki(n) holds parameter n,
// chkBoll(0) and chkBoll(1) are the two tests of the +1 sigma band criterion, the pair optma the
// direction of the price cross, the hidden pair optSTC that of the dip check, optKubun(n) chooses
// universe n and txtUserShtNo holds the my-fund number.

ScreeningSettings SettingsFromControls(const WindowControls& controls) {
  ScreeningSettings settings;
  CriteriaSwitches& switches = settings.switches;
  for (int n = 0; n < kCriterionCount; ++n) {
    switches.Tick(static_cast<Criterion>(n), controls.chkKen[n]->isChecked());
  }
  for (int n = 0; n < kParameterCount; ++n) {
    settings.parameters[static_cast<Parameter>(n)] = controls.txtShuki[n]->text().toStdString();
  }
  switches.band_fell_below_one_sigma = controls.chkBoll[0]->isChecked();
  switches.band_between_one_sigma_and_middle = controls.chkBoll[1]->isChecked();
  switches.price_cross = static_cast<CrossDirection>(controls.optmaGroup->checkedId());
  switches.dip_cross = static_cast<CrossDirection>(controls.optSTCGroup->checkedId());
  settings.universe.choice = controls.optKubunGroup->checkedId();
  settings.universe.my_fund_text = controls.txtUserShtNo->text().toStdString();
  return settings;
}

Status ApplySettingsToControls(const ScreeningSettings& settings, WindowControls& controls) {
  const int choice = settings.universe.choice;
  if (choice < 0 || choice >= static_cast<int>(controls.optKubun.size())) {
    return Status::Error("there is no universe choice " + std::to_string(choice) + " (0 to " +
                         std::to_string(controls.optKubun.size() - 1) + ")");
  }
  const CriteriaSwitches& switches = settings.switches;
  for (int n = 0; n < kCriterionCount; ++n) {
    controls.chkKen[n]->setChecked(switches.Ticked(static_cast<Criterion>(n)));
  }
  for (int n = 0; n < kParameterCount; ++n) {
    controls.txtShuki[n]->setText(
        QString::fromStdString(settings.parameters[static_cast<Parameter>(n)]));
  }
  controls.chkBoll[0]->setChecked(switches.band_fell_below_one_sigma);
  controls.chkBoll[1]->setChecked(switches.band_between_one_sigma_and_middle);
  controls.optmaGroup->button(static_cast<int>(switches.price_cross))->setChecked(true);
  controls.optSTCGroup->button(static_cast<int>(switches.dip_cross))->setChecked(true);
  controls.optKubunGroup->button(choice)->setChecked(true);
  controls.txtUserShtNo->setText(QString::fromStdString(settings.universe.my_fund_text));
  return Status();
}

}  // namespace korvane

#include "app/window/frm_zark5.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <initializer_list>
#include <utility>

#include "app/window/artwork.h"
#include "app/window/etched_frame.h"
#include "app/window/layout.h"
#include "app/window/messages.h"
#include "app/window/select_all_line_edit.h"
#include "app/window/settings_binding.h"
#include "app/window/settings_summary.h"
#include "app/window/wrapped_button.h"
#include "data/market.h"
#include "screening/criterion_texts.h"
#include "settings/settings_file.h"

namespace korvane {
namespace {

const QString kProgramName = QStringLiteral("Korvane");

const QColor kWindowBack(0, 128, 0);
const QColor kFrameBack(0, 192, 0);
const QColor kParameterBack(255, 255, 192);
const QColor kWhite(255, 255, 255);

// Outer size of the window, in twips.
constexpr int kWindowWidth = 9900;
constexpr int kWindowHeight = 11250;

// Gap between the items of a criteria row, in twips.
constexpr int kRowGap = 60;
constexpr int kRowLeft = 1080;
constexpr int kBoxWidth = 700;
constexpr int kBoxHeight = 375;

QString Indexed(const char* family, int index) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(family)).arg(index);
}

// Fills the widget with `colour`: check boxes and option buttons paint their background in the
// Button role, frames and labels in the Window role.
void SetBack(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(widget->backgroundRole(), colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// Labels not otherwise coloured use the system colours of a window's background and text.
void SetSystemColours(QLabel* label) {
  const QPalette system = QApplication::palette();
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, system.color(QPalette::Base));
  palette.setColor(QPalette::WindowText, system.color(QPalette::Text));
  label->setPalette(palette);
  label->setAutoFillBackground(true);
}

// A command button drawn flat enough that its back colour shows, with a raised border that sinks
// while pressed.
void StyleCommandButton(QPushButton* button, const QColor& back) {
  button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                       " border: 2px outset #a0a0a0; }"
                                       "QPushButton:pressed { border-style: inset; }"
                                       "QPushButton:focus { border-color: #404040; }")
                            .arg(back.name()));
}

// Builds the criteria rows in the menu frame, in reading order (which is also the order of the Tab
// key): each criterion's tick box, then its labels and parameter boxes from left to right, with
// the words of the criterion texts.
class CriteriaRows {
 public:
  CriteriaRows(QObject* window, QWidget* frame, double dpi, WindowControls& controls)
      : window_(window), frame_(frame), dpi_(dpi), controls_(controls) {}

  void Build() {
    using C = Criterion;
    Row(C::kTradingIndex, 1200, {{0, kWhite}, {4, kWhite}});
    Row(C::kPriceCross, 1800, {{1}, {5}});
    PriceCrossOptions();
    Row(C::kGoldenCross, 2400, {{2}, {6}, {7}});
    Row(C::kDeadCross, 3000, {{15}, {16}, {17}});
    Row(C::kVolumeIncrease, 3600, {{3}, {8}, {9}});
    controls_.txtShuki[static_cast<int>(Parameter::kVolumeMultiple)]->setFont(
        GothicFont(false, 12, true));
    BandRows();
    Row(C::kTovin, 6240, {{12}, {13, kWhite}});
    YearHighRow();
    DipCheckRow();
  }

 private:
  // A label of a row: its index in the family lblken and its back colour (none: the system's).
  struct RowLabel {
    int index;
    QColor back = QColor();
  };

  QRect Twips(int left, int top, int width, int height) const {
    return TwipsRect(left, top, width, height, dpi_);
  }
  int Px(int twips) const { return TwipsToPixels(twips, dpi_); }

  QLabel* Label(int index, const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text), frame_);
    label->setObjectName(Indexed("lblken", index));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetSystemColours(label);
    controls_.lblken[index] = label;
    return label;
  }

  // The box of `parameter`, txtShuki(m) with m its number, holding its start-up text.
  SelectAllLineEdit* Box(Parameter parameter) {
    const int index = static_cast<int>(parameter);
    auto* box = new SelectAllLineEdit(frame_);
    box->setObjectName(Indexed("txtShuki", index));
    box->setText(QString::fromStdString(start_texts_[parameter]));
    box->setAlignment(Qt::AlignCenter);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kParameterBack);
    box->setPalette(palette);
    controls_.txtShuki[index] = box;
    return box;
  }

  void Tick(Criterion criterion, int top) {
    const int n = static_cast<int>(criterion);
    auto* box = new QCheckBox(QStringLiteral("検索"), frame_);
    box->setObjectName(Indexed("chkKen", n));
    box->setToolTip(QStringLiteral("検索する場合はチェックします。"));
    box->setGeometry(Twips(120, top, 855, 375));
    SetBack(box, kFrameBack);
    controls_.chkKen[n] = box;
  }

  // Lays out a row's widgets from its left edge, `left` pixels on: labels as wide as their text,
  // boxes of a fixed width. Returns where the next widget would stand.
  int Place(QWidget* widget, int top, int left) {
    const auto* label = qobject_cast<QLabel*>(widget);
    const int width = label != nullptr ? label->fontMetrics().horizontalAdvance(label->text()) + 2
                                       : Px(kBoxWidth);
    widget->setGeometry(left, Px(top), width, Twips(0, top, 0, kBoxHeight).height());
    return left + width + Px(kRowGap);
  }

  // A criterion's tick box and its row: the words of its row around its parameter boxes, each
  // word a label of `labels` in turn.
  void Row(Criterion criterion, int top, std::initializer_list<RowLabel> labels) {
    Tick(criterion, top);
    const std::vector<std::string> words = RowWords(criterion);
    const std::vector<Parameter> boxes = ParametersOf(criterion);
    const RowLabel* label = labels.begin();
    int left = Px(kRowLeft);
    for (size_t k = 0; k < words.size(); ++k) {
      if (!words[k].empty()) {
        QLabel* widget = Label(label->index, words[k]);
        if (label->back.isValid()) SetBack(widget, label->back);
        left = Place(widget, top, left);
        ++label;
      }
      if (k < boxes.size()) left = Place(Box(boxes[k]), top, left);
    }
  }

  QGroupBox* OptionFrame(const char* name, QRect geometry) {
    auto* group = new EtchedFrame(frame_);
    group->setObjectName(name);
    group->setGeometry(geometry);
    SetBack(group, kFrameBack);
    return group;
  }

  // The two options of a criterion's direction, upwards first, in an exclusive group.
  std::array<QRadioButton*, 2> Options(Criterion criterion, QWidget* parent, const char* family,
                                       QButtonGroup* group, std::array<QRect, 2> geometry) {
    const std::vector<std::string> words = DirectionWords(criterion);
    std::array<QRadioButton*, 2> options{};
    for (int k = 0; k < 2; ++k) {
      options[k] = new QRadioButton(QString::fromStdString(words[k]), parent);
      options[k]->setObjectName(Indexed(family, k));
      options[k]->setGeometry(geometry[k]);
      group->addButton(options[k], k);
    }
    options[0]->setChecked(true);
    return options;
  }

  void PriceCrossOptions() {
    QGroupBox* ma_frame = OptionFrame("fraMa", Twips(4440, 1560, 3255, 735));
    controls_.optmaGroup = new QButtonGroup(window_);
    controls_.optma = Options(Criterion::kPriceCross, ma_frame, "optma", controls_.optmaGroup,
                              {Twips(120, 240, 1455, 375), Twips(120 + 1560, 240, 1455, 375)});
    for (QRadioButton* option : controls_.optma) SetBack(option, kParameterBack);
  }

  // Criterion 5, a bearish bar at the +1 sigma band with its two tests, and criterion 6, the close
  // between the +2 and +3 sigma bands.
  void BandRows() {
    Tick(Criterion::kBandBearish, 4560);
    QLabel* bollinger = Label(10, std::string(CriterionCaption(Criterion::kBandBearish)));
    bollinger->setWordWrap(true);
    bollinger->setGeometry(Twips(kRowLeft, 4560, 2295, 495));
    for (int k = 0; k < 2; ++k) {
      auto* box = new WrappedCheckBox(FromUtf8(TextOf(kBandTests[k]).caption), frame_);
      box->setObjectName(Indexed("chkBoll", k));
      box->setGeometry(Twips(3480, 4200 + 600 * k, 2775, 495));
      SetBack(box, kParameterBack);
      controls_.chkBoll[k] = box;
    }

    Tick(Criterion::kBandUpperZone, 5520);
    QLabel* band = Label(14, std::string(CriterionCaption(Criterion::kBandUpperZone)));
    band->setWordWrap(true);
    SetBack(band, kParameterBack);
    band->setGeometry(Twips(kRowLeft, 5520, 5175, 495));
  }

  void YearHighRow() {
    Tick(Criterion::kYearHigh, 6840);
    QLabel* high = Label(18, std::string(CriterionCaption(Criterion::kYearHigh)));
    high->setFont(GothicFont(true, 14.25, true));
    SetBack(high, kParameterBack);
    high->setToolTip(QStringLiteral("過去１年間の最高値を終値が更新してきた銘柄"));
    high->setGeometry(QRect(QPoint(Px(kRowLeft), Px(6840)),
                            QSize(high->fontMetrics().horizontalAdvance(high->text()) + 4,
                                  Twips(0, 6840, 0, 375).height())));
  }

  // Criterion 9, the dip check. Its parameter boxes and options are never shown.
  void DipCheckRow() {
    Tick(Criterion::kDipCheck, 7320);
    QLabel* dip = Label(19, std::string(CriterionCaption(Criterion::kDipCheck)));
    dip->setFont(GothicFont(true, 14.25, true));
    dip->setAlignment(Qt::AlignCenter);
    SetBack(dip, kParameterBack);
    const QFontMetrics dip_metrics = dip->fontMetrics();
    dip->setGeometry(
        QRect(QPoint(Px(kRowLeft), Px(7320)),
              QSize(dip_metrics.horizontalAdvance(dip->text()) + 4, dip_metrics.height() + 2)));

    // The five boxes side by side, only the word between the range's ends beside them.
    const std::vector<Parameter> boxes = ParametersOf(Criterion::kDipCheck);
    int left = Px(kRowLeft);
    for (size_t k = 0; k < boxes.size(); ++k) {
      if (k == 4) left = Place(Label(20, RowWords(Criterion::kDipCheck)[4]), 7680, left);
      left = Place(Box(boxes[k]), 7680, left);
    }
    controls_.txtShuki[static_cast<int>(Parameter::kDipLow)]->setToolTip(
        QStringLiteral("以上の値を入力"));
    controls_.txtShuki[static_cast<int>(Parameter::kDipHigh)]->setToolTip(
        QStringLiteral("以下の値を入力"));

    QGroupBox* stc_frame = OptionFrame("fraSTC", Twips(1080, 8040, 2415, 615));
    controls_.optSTCGroup = new QButtonGroup(window_);
    controls_.optSTC = Options(Criterion::kDipCheck, stc_frame, "optSTC", controls_.optSTCGroup,
                               {Twips(120, 120, 975, 375), Twips(120 + 1080, 120, 975, 375)});
    // GC and DC are short for the golden and the dead cross.
    controls_.optSTC[0]->setToolTip(FromUtf8(CriterionCaption(Criterion::kGoldenCross)));
    controls_.optSTC[1]->setToolTip(FromUtf8(CriterionCaption(Criterion::kDeadCross)));
    for (QRadioButton* option : controls_.optSTC) SetBack(option, kFrameBack);

    for (const Parameter parameter : boxes) {
      controls_.txtShuki[static_cast<int>(parameter)]->setVisible(false);
    }
    controls_.lblken[20]->setVisible(false);
    stc_frame->setVisible(false);
  }

  QObject* window_;
  QWidget* frame_;
  double dpi_;
  WindowControls& controls_;
  const ParameterTexts start_texts_;  // the window's start-up texts
};

}  // namespace

FrmZark5::FrmZark5(std::filesystem::path workdir, QWidget* parent)
    : QWidget(parent), dpi_(ScreenDpi()) {
  session_.workdir = std::move(workdir);
  setObjectName("frmZark5");
  setWindowTitle(kProgramName);
  setWindowIcon(DrawWindowIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  SetBack(this, kWindowBack);
  setFont(GothicFont(true, 12, true));
  setFixedSize(Px(kWindowWidth), Px(kWindowHeight));

  message_sink_ = [this](const QString& title, const QString& text) {
    ShowDefaultMessageBox(QMessageBox::Critical, title, text);
  };
  information_sink_ = [this](const QString& title, const QString& text) {
    ShowDefaultMessageBox(QMessageBox::Information, title, text);
  };
  program_end_ = [this] {
    close();
    QCoreApplication::exit(0);
  };

  BuildControls();
  ConnectHandlers();
}

FrmZark5::~FrmZark5() = default;

void FrmZark5::SetMessageSink(MessageSink sink) { message_sink_ = std::move(sink); }
void FrmZark5::SetInformationSink(MessageSink sink) { information_sink_ = std::move(sink); }
void FrmZark5::SetRunCompleted(RunCompleted completed) { run_completed_ = std::move(completed); }
void FrmZark5::SetProgramEnd(ProgramEnd end) { program_end_ = std::move(end); }
void FrmZark5::SetScreeningRunner(ScreeningRunner runner) { runner_ = std::move(runner); }

QRect FrmZark5::Twips(int left, int top, int width, int height) const {
  return TwipsRect(left, top, width, height, dpi_);
}

int FrmZark5::Px(int twips) const { return TwipsToPixels(twips, dpi_); }

// ---------------------------------------------------------------------------------------------
// Controls

void FrmZark5::BuildControls() {
  auto* frame = new EtchedFrame(this);
  frame->setObjectName("fraBmenu");
  frame->setGeometry(Twips(120, 120, 9645, 10875));
  SetBack(frame, kFrameBack);
  controls_.fraBmenu = frame;

  // Created in reading order, which is also the order of the Tab key.
  BuildCommandRow(frame);
  BuildCriteriaRows(frame);
  BuildDateColumn(frame);
  BuildUniverseFrame(frame);
  BuildStatusLines(frame);

  auto* date_read = new QPushButton(QStringLiteral("日付読込"), this);
  date_read->setObjectName("cmdDateRead");
  date_read->setGeometry(Twips(10200, 0, 1215, 375));
  date_read->setVisible(false);
  controls_.cmdDateRead = date_read;
}

void FrmZark5::BuildCommandRow(QWidget* frame) {
  constexpr int kTop = 360;
  constexpr int kHeight = 525;

  auto* logo = new QLabel(frame);
  logo->setObjectName("Image1");
  logo->setGeometry(Twips(240, kTop, 2250, kHeight));
  logo->setPixmap(DrawLogo(logo->size(), devicePixelRatioF()));
  logo->setToolTip(QStringLiteral("Velmora"));
  controls_.Image1 = logo;

  struct ButtonRow {
    QPushButton** slot;
    const char* name;
    const char* caption;
    int left, width;
    QColor back;
    const char* tooltip;
  };
  const ButtonRow rows[] = {
      {&controls_.cmdExe, "cmdExe", "実行", 2880, 945, QColor(128, 255, 128), "検索を実行します。"},
      {&controls_.cmdEnd, "cmdEnd", "中止", 3960, 975, QColor(255, 192, 192), "検索を中止します。"},
      {&controls_.cmdREad, "cmdREad", "前回の設定", 5160, 1455, QColor(255, 255, 255),
       "前回の設定を読み込みます。"},
  };
  for (const ButtonRow& row : rows) {
    auto* button = new QPushButton(QString::fromUtf8(row.caption), frame);
    button->setObjectName(row.name);
    button->setGeometry(Twips(row.left, kTop, row.width, kHeight));
    button->setToolTip(QString::fromUtf8(row.tooltip));
    StyleCommandButton(button, row.back);
    *row.slot = button;
  }
}

void FrmZark5::BuildCriteriaRows(QWidget* frame) {
  CriteriaRows(this, frame, dpi_, controls_).Build();
}

void FrmZark5::BuildDateColumn(QWidget* frame) {
  QLabel* title = new QLabel(QStringLiteral("検索日付選択"), frame);
  title->setObjectName(Indexed("lblken", 11));
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SetSystemColours(title);
  title->setGeometry(Twips(7800, 360, 1575, 375));
  controls_.lblken[11] = title;

  auto* list = new QListWidget(frame);
  list->setObjectName("lstDate");
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setToolTip(QStringLiteral("検索する日付を選択してください。"));
  list->setGeometry(Twips(7800, 840, 1575, 5100));
  controls_.lstDate = list;
}

void FrmZark5::BuildUniverseFrame(QWidget* frame) {
  auto* universe = new EtchedFrame(QStringLiteral("検索銘柄選択"), frame);
  universe->setObjectName("fraKubun");
  universe->setToolTip(QStringLiteral("検索する銘柄を選択してください。"));
  universe->setGeometry(Twips(6600, 6240, 2775, 4455));
  SetBack(universe, kFrameBack);
  controls_.fraKubun = universe;
  controls_.optKubunGroup = new QButtonGroup(this);

  // The place of each choice from the top of the frame; -1: never shown.
  constexpr int kTops[15] = {360, 720,  1080, 1440, -1,   1800, -1, -1,
                             -1,  2160, 2520, 2880, 3240, 3600, -1};
  for (int k = 0; k < 15; ++k) {
    const QString caption = FromUtf8(UniverseCaption(k));
    QRadioButton* option =
        k == 13 ? new WrappedRadioButton(caption, universe) : new QRadioButton(caption, universe);
    option->setObjectName(Indexed("optKubun", k));
    if (kTops[k] < 0) {
      // Hidden choices keep the default font and colours; only a restored settings file sets them.
      QFont plain = QApplication::font();
      plain.setResolveMask(QFont::AllPropertiesResolved);  // nothing inherited from the frame
      option->setFont(plain);
      option->setGeometry(Twips(120, 0, 2415, 255));
      option->setVisible(false);
    } else if (k == 13) {
      option->setGeometry(Twips(120, kTops[k], 1575, 615));
      option->setToolTip(QStringLiteral("マイファンド番号を入力します。"));
      SetBack(option, kFrameBack);
    } else {
      option->setGeometry(Twips(120, kTops[k], 2415, 255));
      SetBack(option, kFrameBack);
    }
    controls_.optKubunGroup->addButton(option, k);
    controls_.optKubun[k] = option;

    if (k == 13) {
      auto* number = new SelectAllLineEdit(universe);
      number->setObjectName("txtUserShtNo");
      number->setGeometry(Twips(1800, 3600, 700, 375));
      number->setAlignment(Qt::AlignCenter);
      number->setToolTip(QStringLiteral("マイファンド番号を入力します。"));
      QPalette palette = number->palette();
      palette.setColor(QPalette::Base, kParameterBack);
      number->setPalette(palette);
      controls_.txtUserShtNo = number;
    }
  }
  controls_.optKubun[2]->setChecked(true);
}

void FrmZark5::BuildStatusLines(QWidget* frame) {
  struct Line {
    QRect geometry;
    bool visible;
    Qt::Alignment alignment;
  };
  const Line lines[6] = {
      {Twips(240, 9120, 6135, 375), true, Qt::AlignCenter},
      {Twips(240, 9480, 6135, 375), true, Qt::AlignCenter},
      {Twips(240, 9840, 6135, 375), true, Qt::AlignCenter},
      {Twips(4440, 6120, 2055, 375), false, Qt::AlignLeft},
      {Twips(240, 10200, 6135, 375), true, Qt::AlignLeft},
      {Twips(4440, 6480, 2055, 375), false, Qt::AlignLeft},
  };
  // Created in the order of their places on the screen.
  for (int index : {0, 1, 2, 4, 3, 5}) {
    auto* line = new QLineEdit(frame);
    line->setObjectName(Indexed("txtBmenu", index));
    line->setGeometry(lines[index].geometry);
    line->setAlignment(lines[index].alignment | Qt::AlignVCenter);
    line->setVisible(lines[index].visible);
    controls_.txtBmenu[index] = line;
  }
  QPalette palette = controls_.txtBmenu[4]->palette();
  palette.setColor(QPalette::Text, Qt::black);
  controls_.txtBmenu[4]->setPalette(palette);
}

void FrmZark5::ConnectHandlers() {
  connect(controls_.cmdExe, &QPushButton::clicked, this, &FrmZark5::RunScreeningClicked);
  connect(controls_.cmdEnd, &QPushButton::clicked, this, &FrmZark5::SaveSettingsAndExit);
  connect(controls_.cmdREad, &QPushButton::clicked, this, &FrmZark5::RestoreSettingsClicked);
  connect(controls_.cmdDateRead, &QPushButton::clicked, this, &FrmZark5::LoadTradingCalendar);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void FrmZark5::CentreOnScreen() {
  const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shown_on) return;
  const QRect area = shown_on->geometry();
  const QSize outer = frameGeometry().size();
  move(area.x() + (area.width() - outer.width()) / 2,
       area.y() + (area.height() - outer.height()) / 2);
}

void FrmZark5::Start() {
  CentreOnScreen();
  show();
  // Let the window system map and frame the window: the outer size is the fixed one, so the
  // inside shrinks by whatever frame the window manager draws.
  QCoreApplication::processEvents();
  const QSize frame = frameGeometry().size() - geometry().size();
  if (!frame.isNull()) {
    setFixedSize(Px(kWindowWidth) - frame.width(), Px(kWindowHeight) - frame.height());
    CentreOnScreen();
  }
  // On the screen before any file is read.
  repaint();
  QCoreApplication::processEvents();

  LoadTradingCalendar();
}

void FrmZark5::LoadTradingCalendar() {
  MarketPart failed = MarketPart::kDriver;
  auto market = OpenMarket(session_.workdir, &failed);
  if (!market.ok()) {
    session_.market.reset();
    session_.load_failure =
        MarketFailureText(session_.workdir, failed, market.status()).toStdString();
    ShowCritical(kProgramName, QString::fromStdString(session_.load_failure));
    return;
  }
  QListWidget* list = controls_.lstDate;
  list->clear();
  for (const std::string& text : market->date_texts) list->addItem(QString::fromStdString(text));
  if (market->default_screen_bar > 0) {
    list->setCurrentRow(market->default_screen_bar - 1);
    list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtCenter);
  }
  const QString warning = MarketWarningText(*market);
  if (!warning.isEmpty()) ShowCritical(kProgramName, warning);
  // Kept while the window waits for the run button: an import may commit meanwhile, and each run
  // takes the read lock again (ReopenMarket).
  market->reading.reset();
  session_.market = std::move(*market);
  session_.load_failure.clear();
}

// ---------------------------------------------------------------------------------------------
// Buttons

void FrmZark5::RunScreeningClicked() {
  if (running_ || stop_requested_) return;
  if (!session_.data_loaded()) {
    ShowCritical(kProgramName, NoMarketText(QString::fromStdString(session_.load_failure)));
    return;
  }
  if (!runner_) return;
  running_ = true;
  HoldStatusLines(true);
  const RunOutcome outcome = runner_(*this);
  HoldStatusLines(false);
  running_ = false;
  if (outcome != RunOutcome::kCompleted || stop_requested_) return;
  if (!run_completed_) {
    SaveSettingsAndExit();
    return;
  }
  const int position = SelectedDatePosition();
  CompletedRun done{session_.workdir, session_.market, ReadInputs(),
                    position < 0 ? 0 : position + 1};
  stop_requested_ = true;
  SaveCurrentSettings();
  run_completed_(done);
}

void FrmZark5::SaveCurrentSettings() {
  const ScreeningSettings settings = SettingsFromControls(controls_);
  const Status saved = SaveSettings(session_.settings_path(), settings);
  if (!saved.ok())
    ShowCritical(kProgramName, SettingsNotSavedText(session_.settings_path(), settings, saved));
}

void FrmZark5::SaveSettingsAndExit() {
  if (stop_requested_) return;
  // From here on a run in progress gets false from Yield and returns without writing anything.
  stop_requested_ = true;
  SaveCurrentSettings();
  program_end_();
}

void FrmZark5::RestoreSettingsClicked() { RestoreSettings(false); }

void FrmZark5::RestoreSettingsAtStart() { RestoreSettings(true); }

void FrmZark5::RestoreSettings(bool quiet_when_missing) {
  // The inputs of a run in progress stay as they are.
  if (running_ || stop_requested_) return;
  const std::filesystem::path path = session_.settings_path();
  const SavedSettings saved = ReadSavedSettings(path);
  if (!saved.settings) {
    if (saved.information) {
      if (!quiet_when_missing) ShowInformation(kProgramName, saved.message);
    } else {
      ShowCritical(kProgramName, saved.message);
    }
    return;
  }
  if (!ApplySettingsToControls(*saved.settings, controls_).ok()) {
    ShowCritical(kProgramName, SettingsUnreadableText(path));
  }
}

void FrmZark5::closeEvent(QCloseEvent* event) {
  stop_requested_ = true;
  event->accept();
}

// ---------------------------------------------------------------------------------------------
// Messages

void FrmZark5::ShowCritical(const QString& title, const QString& text) {
  // A box in the middle of a run shows the status lines as they stand.
  if (status_held_) {
    ShowPendingStatusLines();
    for (int index = 0; index <= 4; ++index) controls_.txtBmenu[index]->repaint();
  }
  if (message_sink_) message_sink_(title, text);
}

void FrmZark5::ShowInformation(const QString& title, const QString& text) {
  if (information_sink_) information_sink_(title, text);
}

void FrmZark5::ShowDefaultMessageBox(QMessageBox::Icon icon, const QString& title,
                                     const QString& text) {
  QString shown = text;
  shown.remove(QLatin1Char('\r'));
  QMessageBox box(icon, title, shown, QMessageBox::Ok, isVisible() ? this : nullptr);
  box.exec();
}

// ---------------------------------------------------------------------------------------------
// RunHost

ScreeningSettings FrmZark5::ReadInputs() const { return SettingsFromControls(controls_); }

int FrmZark5::SelectedDatePosition() const {
  const QList<QListWidgetItem*> selected = controls_.lstDate->selectedItems();
  return selected.isEmpty() ? -1 : controls_.lstDate->row(selected.front());
}

void FrmZark5::SetStatusLine(int index, const std::string& text) {
  if (index < 0 || index >= static_cast<int>(controls_.txtBmenu.size())) return;
  if (isSignalConnected(QMetaMethod::fromSignal(&FrmZark5::statusLineChanged))) {
    emit statusLineChanged(index, QString::fromStdString(text));
  }
  if (status_held_) {
    pending_status_[index] = text;
    return;
  }
  // Outside a run a change is rare: it is painted at once.
  controls_.txtBmenu[index]->setText(QString::fromStdString(text));
  for (int line = 0; line <= 4; ++line) controls_.txtBmenu[line]->repaint();
}

bool FrmZark5::Yield() {
  // The status lines change for every stock, far more often than anyone can read them: while a
  // run holds them they take their latest texts at most kStatusPaintsPerSecond times a second,
  // here, and are painted by the events processed below.
  if (status_held_ && status_paint_clock_.elapsed() >= status_paint_interval_ms_) {
    status_paint_clock_.restart();
    ShowPendingStatusLines();
  }
  QCoreApplication::processEvents();
  return !stop_requested_;
}

void FrmZark5::ShowPendingStatusLines() {
  for (size_t index = 0; index < pending_status_.size(); ++index) {
    if (!pending_status_[index]) continue;
    controls_.txtBmenu[index]->setText(QString::fromStdString(*pending_status_[index]));
    pending_status_[index].reset();
  }
}

void FrmZark5::HoldStatusLines(bool hold) {
  status_held_ = hold;
  if (hold) {
    status_paint_clock_.start();
    return;
  }
  // The texts the run left, on the screen before anything else happens.
  ShowPendingStatusLines();
  for (int index = 0; index <= 4; ++index) controls_.txtBmenu[index]->repaint();
}

void FrmZark5::SetStatusPaintInterval(int milliseconds) {
  status_paint_interval_ms_ = milliseconds;
}

void FrmZark5::ShowUniverseBuildFailure(const std::string& title, const std::string& text) {
  ShowCritical(QString::fromStdString(title), QString::fromStdString(text));
}

void FrmZark5::ShowError(const std::string& text) {
  ShowCritical(kProgramName, QString::fromStdString(text));
}

}  // namespace korvane

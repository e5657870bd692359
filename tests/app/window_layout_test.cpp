// The controls of the main window: names, captions, places, visibility, colours, fonts and
// initial values, checked against the window's layout tables in twips.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <cmath>

#include "app/window/frm_zark5.h"
#include "app/window/settings_binding.h"
#include "settings/settings_file.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kAny = -1;  // a coordinate the layout tables leave open

double Dpi() { return QGuiApplication::primaryScreen()->logicalDotsPerInch(); }

// Each edge rounded to the nearest pixel on its own.
int Px(int twips) { return static_cast<int>(std::lround(twips * Dpi() / 1440.0)); }

QString Caption(const QWidget* widget) {
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  if (auto* box = qobject_cast<const QLineEdit*>(widget)) return box->text();
  return QString();
}

}  // namespace

class WindowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    window_ = new korvane::FrmZark5(temp_.path());
    window_->SetMessageSink([](const QString&, const QString&) {});
    window_->Start();  // no "driver" here: the window stays without market data
    QVERIFY(QTest::qWaitForWindowExposed(window_));
  }
  void cleanupTestCase() { delete window_; }

  void window() {
    QCOMPARE(window_->objectName(), QString("frmZark5"));
    QCOMPARE(window_->windowTitle(), QString("Korvane"));
    QVERIFY(!window_->windowIcon().isNull());
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(window_->frameGeometry().size(), QSize(Px(9900), Px(11250)));
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QCOMPARE(window_->palette().color(QPalette::Window), QColor(0, 128, 0));
    // Centred on its screen.
    const QRect screen = window_->screen()->geometry();
    const QRect outer = window_->frameGeometry();
    QVERIFY(std::abs(outer.left() - screen.left() - (screen.width() - outer.width()) / 2) <= 1);
    QVERIFY(std::abs(outer.top() - screen.top() - (screen.height() - outer.height()) / 2) <= 1);
  }

  // Every listed control: its parent, caption (the initial text for a text box), place in twips
  // inside its parent (kAny where the tables give no value), visibility and tooltip.
  void controls_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("tooltip");

    auto row = [](const char* name, const char* parent, const char* caption, int left, int top,
                  int width, int height, bool visible, const char* tooltip = "") {
      QTest::newRow(name) << QString(parent) << QString::fromUtf8(caption) << left << top << width
                          << height << visible << QString::fromUtf8(tooltip);
    };
    const char* kFrame = "fraBmenu";
    const char* kUniverse = "fraKubun";

    row("fraBmenu", "frmZark5", "", 120, 120, 9645, 10875, true);
    row("Image1", kFrame, "", 240, 360, 2250, 525, true, "Velmora");
    row("cmdExe", kFrame, "実行", 2880, 360, 945, 525, true, "検索を実行します。");
    row("cmdEnd", kFrame, "中止", 3960, 360, 975, 525, true, "検索を中止します。");
    row("cmdREad", kFrame, "前回の設定", 5160, 360, 1455, 525, true, "前回の設定を読み込みます。");
    row("cmdDateRead", "frmZark5", "日付読込", 10200, 0, kAny, kAny, false);

    const int criterion_tops[10] = {1200, 1800, 2400, 3000, 3600, 4560, 5520, 6240, 6840, 7320};
    for (int n = 0; n < 10; ++n) {
      const QByteArray name = QString("chkKen(%1)").arg(n).toUtf8();
      row(name.constData(), kFrame, "検索", 120, criterion_tops[n], 855, 375, true,
          "検索する場合はチェックします。");
    }

    // Parameter boxes: 700 x 375 at their row's top, placed from left 1080 in reading order.
    struct Box {
      int index;
      const char* text;
      int top;
      bool visible;
      const char* tooltip;
    };
    const Box boxes[] = {
        {0, "0", 1200, true, ""},
        {1, "30", 1200, true, ""},
        {2, "5", 1800, true, ""},
        {3, "5", 2400, true, ""},
        {4, "25", 2400, true, ""},
        {5, "5", 3600, true, ""},
        {6, "1.3", 3600, true, ""},
        {7, "0", 6240, true, ""},
        {8, "10", 6240, true, ""},
        {9, "5", 3000, true, ""},
        {10, "25", 3000, true, ""},
        {11, "9", 7680, false, ""},
        {12, "3", 7680, false, ""},
        {13, "3", 7680, false, ""},
        {14, "0", 7680, false, "以上の値を入力"},
        {15, "20", 7680, false, "以下の値を入力"},
    };
    for (const Box& box : boxes) {
      const QByteArray name = QString("txtShuki(%1)").arg(box.index).toUtf8();
      row(name.constData(), kFrame, box.text, kAny, box.top, 700, 375, box.visible, box.tooltip);
    }

    // Labels: the first of each row starts at 1080; sizes only where the tables give them.
    row("lblken(0)", kFrame, "売買指数", 1080, 1200, kAny, 375, true);
    row("lblken(4)", kFrame, "～", kAny, 1200, kAny, 375, true);
    row("lblken(1)", kFrame, "株価が", 1080, 1800, kAny, 375, true);
    row("lblken(5)", kFrame, "日移動平均線を", kAny, 1800, kAny, 375, true);
    row("lblken(2)", kFrame, "ゴールデンクロス", 1080, 2400, kAny, 375, true);
    row("lblken(6)", kFrame, "日と", kAny, 2400, kAny, 375, true);
    row("lblken(7)", kFrame, "日", kAny, 2400, kAny, 375, true);
    row("lblken(15)", kFrame, "デッドクロス", 1080, 3000, kAny, 375, true);
    row("lblken(16)", kFrame, "日と", kAny, 3000, kAny, 375, true);
    row("lblken(17)", kFrame, "日", kAny, 3000, kAny, 375, true);
    row("lblken(3)", kFrame, "出来高増加", 1080, 3600, kAny, 375, true);
    row("lblken(8)", kFrame, "日平均の", kAny, 3600, kAny, 375, true);
    row("lblken(9)", kFrame, "倍以上", kAny, 3600, kAny, 375, true);
    row("lblken(10)", kFrame, "ボリンジャーバンド[＋１シグマ]を陰線で", 1080, 4560, 2295, 495,
        true);
    row("lblken(14)", kFrame,
        "ボリンジャーバンド　＋３シグマと＋２シグマの間にある(25日移動平均線上向き)", 1080, 5520,
        5175, 495, true);
    row("lblken(12)", kFrame, "Tovinライン", 1080, 6240, kAny, 375, true);
    row("lblken(13)", kFrame, "～", kAny, 6240, kAny, 375, true);
    row("lblken(18)", kFrame, "１年間新高値更新銘柄", 1080, 6840, kAny, 375, true,
        "過去１年間の最高値を終値が更新してきた銘柄");
    row("lblken(19)", kFrame, "押し目・逆張りチェック", 1080, 7320, kAny, kAny, true);
    row("lblken(20)", kFrame, "～", kAny, 7680, kAny, kAny, false);
    row("lblken(11)", kFrame, "検索日付選択", 7800, 360, 1575, 375, true);

    row("chkBoll(0)", kFrame, "＋１シグマを下抜けた", 3480, 4200, 2775, 495, true);
    row("chkBoll(1)", kFrame, "＋１シグマと中心線の間にある", 3480, 4800, 2775, 495, true);
    row("optma(0)", "", "上抜いた", kAny, kAny, 1455, 375, true);
    row("optma(1)", "", "下抜いた", kAny, kAny, 1455, 375, true);
    row("optSTC(0)", "", "GC", kAny, kAny, kAny, kAny, false, "ゴールデンクロス");
    row("optSTC(1)", "", "DC", kAny, kAny, kAny, kAny, false, "デッドクロス");

    row("lstDate", kFrame, "", 7800, 840, 1575, 5100, true, "検索する日付を選択してください。");

    row("fraKubun", kFrame, "検索銘柄選択", 6600, 6240, 2775, 4455, true,
        "検索する銘柄を選択してください。");
    struct Choice {
      const char* caption;
      int top;  // kAny: hidden
    };
    const Choice choices[15] = {
        {"全銘柄", 360},          {"東証", 720},
        {"東証プライム", 1080},   {"東証スタンダード", 1440},
        {"大証", kAny},           {"東証グロース", 1800},
        {"大証２部", kAny},       {"名証", kAny},
        {"店頭銘柄", kAny},       {"日経平均採用銘柄", 2160},
        {"JPX400採用銘柄", 2520}, {"信用銘柄", 2880},
        {"貸借銘柄", 3240},       {"マイファンド(1～100)", 3600},
        {"表示しない", kAny},
    };
    for (int k = 0; k < 15; ++k) {
      const QByteArray name = QString("optKubun(%1)").arg(k).toUtf8();
      const bool visible = choices[k].top != kAny;
      if (k == 13) {
        row(name.constData(), kUniverse, choices[k].caption, 120, 3600, 1575, 615, true,
            "マイファンド番号を入力します。");
      } else if (visible) {
        row(name.constData(), kUniverse, choices[k].caption, 120, choices[k].top, 2415, 255, true);
      } else {
        row(name.constData(), kUniverse, choices[k].caption, kAny, kAny, kAny, kAny, false);
      }
    }
    row("txtUserShtNo", kUniverse, "", 1800, 3600, 700, 375, true,
        "マイファンド番号を入力します。");

    row("txtBmenu(0)", kFrame, "", 240, 9120, 6135, 375, true);
    row("txtBmenu(1)", kFrame, "", 240, 9480, 6135, 375, true);
    row("txtBmenu(2)", kFrame, "", 240, 9840, 6135, 375, true);
    row("txtBmenu(4)", kFrame, "", 240, 10200, 6135, 375, true);
    row("txtBmenu(3)", kFrame, "", 4440, 6120, 2055, 375, false);
    row("txtBmenu(5)", kFrame, "", 4440, 6480, 2055, 375, false);
  }

  void controls() {
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, visible);
    QFETCH(QString, tooltip);

    const QString name = QString::fromUtf8(QTest::currentDataTag());
    QWidget* widget = window_->objectName() == name ? window_ : window_->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable("no control " + name));
    if (!parent.isEmpty()) QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(Caption(widget), caption);
    QCOMPARE(widget->isVisible(), visible);
    QCOMPARE(widget->toolTip(), tooltip);

    const QRect geometry = widget->geometry();
    if (left != kAny) QCOMPARE(geometry.left(), Px(left));
    if (top != kAny) QCOMPARE(geometry.top(), Px(top));
    // A size without a place is converted on its own; a placed control's edges are.
    if (width != kAny) {
      QCOMPARE(geometry.width(), left == kAny ? Px(width) : Px(left + width) - Px(left));
    }
    if (height != kAny) {
      QCOMPARE(geometry.height(), top == kAny ? Px(height) : Px(top + height) - Px(top));
    }
  }

  // Items of a criteria row follow each other left to right without overlapping.
  void rows_run_left_to_right() {
    const QStringList rows[] = {
        {"lblken(0)", "txtShuki(0)", "lblken(4)", "txtShuki(1)"},
        {"lblken(1)", "txtShuki(2)", "lblken(5)"},
        {"lblken(2)", "txtShuki(3)", "lblken(6)", "txtShuki(4)", "lblken(7)"},
        {"lblken(15)", "txtShuki(9)", "lblken(16)", "txtShuki(10)", "lblken(17)"},
        {"lblken(3)", "txtShuki(5)", "lblken(8)", "txtShuki(6)", "lblken(9)"},
        {"lblken(12)", "txtShuki(7)", "lblken(13)", "txtShuki(8)"},
    };
    for (const QStringList& names : rows) {
      int right = 0;
      for (const QString& name : names) {
        auto* widget = window_->findChild<QWidget*>(name);
        QVERIFY(widget);
        QVERIFY2(widget->geometry().left() > right, qPrintable(name));
        right = widget->geometry().right();
      }
    }
    // The option pair of criterion 1 sits in its frame at (4440, 1560), 3255 x 735.
    QWidget* ma_frame = window_->controls().optma[0]->parentWidget();
    QCOMPARE(ma_frame, window_->controls().optma[1]->parentWidget());
    QCOMPARE(ma_frame->geometry(),
             QRect(Px(4440), Px(1560), Px(4440 + 3255) - Px(4440), Px(1560 + 735) - Px(1560)));
    QVERIFY(window_->controls().lblken[5]->geometry().right() < ma_frame->geometry().left());
  }

  void initial_values() {
    const korvane::WindowControls& c = window_->controls();
    for (QCheckBox* box : c.chkKen) QVERIFY(!box->isChecked());
    for (QCheckBox* box : c.chkBoll) QVERIFY(!box->isChecked());
    QVERIFY(c.optma[0]->isChecked());
    QVERIFY(c.optSTC[0]->isChecked());
    QVERIFY(c.optKubun[2]->isChecked());
    QCOMPARE(c.optKubunGroup->checkedId(), 2);
    for (QLineEdit* line : c.txtBmenu) QVERIFY(line->text().isEmpty());
    QCOMPARE(c.lstDate->count(), 0);
    QCOMPARE(c.lstDate->selectionMode(), QAbstractItemView::SingleSelection);
    // The design values are the settings defaults.
    QVERIFY(korvane::SettingsFromControls(c) == korvane::ScreeningSettings{});
  }

  void text_alignment() {
    const korvane::WindowControls& c = window_->controls();
    for (QLineEdit* box : c.txtShuki)
      QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(c.txtUserShtNo->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    for (int index : {0, 1, 2}) {
      QCOMPARE(c.txtBmenu[index]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    QCOMPARE(c.txtBmenu[4]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(c.txtBmenu[4]->palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(c.lblken[19]->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  }

  // Back colours as painted: a pixel near the bottom right corner of each control (inside the
  // border of a frame), where no caption or indicator reaches.
  void colours_data() {
    QTest::addColumn<QColor>("back");
    const QColor frame(0, 192, 0), parameter(255, 255, 192), white(255, 255, 255);
    const QColor system = QApplication::palette().color(QPalette::Base);
    QTest::newRow("fraBmenu") << frame;
    QTest::newRow("fraKubun") << frame;
    for (int n : {0, 5, 9}) QTest::newRow(qPrintable(QString("chkKen(%1)").arg(n))) << frame;
    for (int m : {0, 6, 10}) {
      QTest::newRow(qPrintable(QString("txtShuki(%1)").arg(m))) << parameter;
    }
    QTest::newRow("txtUserShtNo") << parameter;
    QTest::newRow("chkBoll(0)") << parameter;
    QTest::newRow("chkBoll(1)") << parameter;
    QTest::newRow("optma(0)") << parameter;
    QTest::newRow("optma(1)") << parameter;
    for (int k : {14, 18, 19}) QTest::newRow(qPrintable(QString("lblken(%1)").arg(k))) << parameter;
    for (int k : {0, 4, 13}) QTest::newRow(qPrintable(QString("lblken(%1)").arg(k))) << white;
    for (int k : {1, 5, 9, 11}) QTest::newRow(qPrintable(QString("lblken(%1)").arg(k))) << system;
    for (int k : {0, 2, 10, 12, 13}) {
      QTest::newRow(qPrintable(QString("optKubun(%1)").arg(k))) << frame;
    }
  }
  void colours() {
    QFETCH(QColor, back);
    auto* widget = window_->findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(widget);
    const QImage picture = widget->grab().toImage();
    const double ratio = picture.devicePixelRatio();
    const int inset = static_cast<int>((qobject_cast<QGroupBox*>(widget) ? 12 : 4) * ratio);
    const QPoint corner(picture.width() - inset, picture.height() - inset);
    QCOMPARE(QColor(picture.pixel(corner)), back);
  }

  // The command buttons show their back colour: the inside of each button away from its caption
  // is painted in it.
  void command_buttons_show_their_colour_data() {
    QTest::addColumn<QColor>("back");
    QTest::newRow("cmdExe") << QColor(128, 255, 128);
    QTest::newRow("cmdEnd") << QColor(255, 192, 192);
    QTest::newRow("cmdREad") << QColor(255, 255, 255);
  }
  void command_buttons_show_their_colour() {
    QFETCH(QColor, back);
    auto* button = window_->findChild<QPushButton*>(QTest::currentDataTag());
    QVERIFY(button);
    const QImage picture = button->grab().toImage();
    const double ratio = picture.devicePixelRatio();
    const QPoint inside(static_cast<int>(5 * ratio), static_cast<int>(picture.height() / 2));
    QCOMPARE(QColor(picture.pixel(inside)), back);
  }

  void fonts() {
    const korvane::WindowControls& c = window_->controls();
    const QStringList families = QFontDatabase::families();
    auto check = [&](const QWidget* widget, const char* installed, double points) {
      const QFontInfo info(widget->font());
      QCOMPARE(widget->font().pointSizeF(), points);
      QVERIFY(widget->font().bold());
      if (families.contains(installed)) {
        QVERIFY2(info.family() == installed,
                 qPrintable(widget->objectName() + ": " + info.family()));
      }
    };
    for (QWidget* widget : std::initializer_list<QWidget*>{
             c.cmdExe, c.cmdEnd, c.cmdREad, c.chkKen[0], c.lblken[0], c.lblken[10], c.lblken[11],
             c.txtShuki[0], c.txtShuki[5], c.chkBoll[1], c.optma[0], c.lstDate, c.fraKubun,
             c.optKubun[2], c.txtUserShtNo, c.txtBmenu[1]}) {
      check(widget, "IPAPGothic", 12);
    }
    check(c.txtShuki[6], "IPAGothic", 12);
    check(c.lblken[18], "IPAPGothic", 14.25);
    check(c.lblken[19], "IPAPGothic", 14.25);
    // Hidden universe options keep the default font.
    QCOMPARE(c.optKubun[4]->font(), QApplication::font());
  }

  // Hidden controls stay hidden when the whole window is shown again.
  void hidden_controls_stay_hidden() {
    const korvane::WindowControls& c = window_->controls();
    window_->hide();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    for (int k : {4, 6, 7, 8, 14}) QVERIFY(!c.optKubun[k]->isVisible());
    for (int m = 11; m <= 15; ++m) QVERIFY(!c.txtShuki[m]->isVisible());
    QVERIFY(!c.optSTC[0]->isVisible());
    QVERIFY(!c.txtBmenu[3]->isVisible());
    QVERIFY(!c.txtBmenu[5]->isVisible());
    QVERIFY(!c.cmdDateRead->isVisible());
    QVERIFY(c.cmdExe->isVisible());
    QVERIFY(c.lstDate->isVisible());
  }

 private:
  korvane::testing::TempDir temp_;
  korvane::FrmZark5* window_ = nullptr;
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"

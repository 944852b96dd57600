// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the main window as it starts: the process-wide state, the frame,
// every control with its place, caption, start value and enabled state, the
// tab order, accessibility, and the locking of the remote controls.
#include "window_fixture.h"

#include "bitmap_button.h"
#include "memo.h"
#include "unit_setting.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

// Compares a freshly started main window and the process-wide state with literal expected values,
// one aspect per slot. QTest runs init before and cleanup after each test function and each data
// row, so a test gets a window_fixture of its own and may change the window or state() freely. A
// slot ending in _data fills a table, and the slot named without that ending fetches one row per
// run. Controls are reached as members through form() or by object name through findChild;
// members_are_the_named_controls ties the two together. Tests that click or tab through the remote
// controls must first call lock_remote_controls(false).
class tst_mainform : public QObject {
    Q_OBJECT

private slots:
    // Also called by next_fixture_starts_afresh, so it must hold for a later fixture as well as
    // for the first.
    void start_up_state();
    void next_fixture_starts_afresh();
    void init();
    void cleanup();
    void window_frame();
    void members_are_the_named_controls();
    void controls_are_laid_out_data();
    void controls_are_laid_out();
    void captions_data();
    void captions();
    void captions_fit_their_controls();
    void lists_and_their_selections();
    void start_values();
    void one_line_memos_show_one_line();
    void check_boxes_take_a_click_anywhere_data();
    void check_boxes_take_a_click_anywhere();
    void labels_in_disabled_sensor_boxes_look_enabled();
    void drop_down_items_are_13_pixels_high();
    void only_connection_controls_usable_at_start();
    void lock_remote_controls_toggles_the_remote_controls();
    void tab_order();
    void every_control_has_an_accessible_name();
    void exit_closes_the_window();

private:
    // Usable only while fixture_ holds an object, from init to cleanup. The reference dies with
    // the fixture, so none may be kept across a reset.
    TForm1& form() { return fixture_->form(); }
    std::unique_ptr<window_fixture> fixture_;
};

namespace {

// Pairs a member with its own spelling: CONTROL(fwd) gives {form.fwd, "fwd"}, so pointer and name
// cannot drift apart. It needs a variable called form in scope.
#define CONTROL(name) std::pair<QWidget*, const char*>(form.name, #name)

// The list is kept by hand: a control added to the form is checked by
// members_are_the_named_controls only once it is entered here.
std::vector<std::pair<QWidget*, const char*>> members(TForm1& form)
{
    return {CONTROL(GroupBox1), CONTROL(button_con), CONTROL(Motor), CONTROL(Comport),
            CONTROL(motor_port), CONTROL(GroupBox4), CONTROL(bt_port), CONTROL(GroupBox2),
            CONTROL(GroupBox3), CONTROL(front_port), CONTROL(back_port), CONTROL(output),
            CONTROL(Image1), CONTROL(GroupBox6), CONTROL(Panel1), CONTROL(battery_level),
            CONTROL(Button1), CONTROL(update_sonar), CONTROL(update_length), CONTROL(set_inch),
            CONTROL(sonar_limit), CONTROL(GroupBox11), CONTROL(Label12), CONTROL(Label13),
            CONTROL(speed), CONTROL(GroupBox5), CONTROL(fwd), CONTROL(rev), CONTROL(stop),
            CONTROL(StaticText1), CONTROL(length_box), CONTROL(unit), CONTROL(reset_distance),
            CONTROL(show_length), CONTROL(get_length), CONTROL(sonar_front_box), CONTROL(Label4),
            CONTROL(Label8), CONTROL(distance_front), CONTROL(get_distance_front),
            CONTROL(sonar_back_box), CONTROL(Label6), CONTROL(Label10), CONTROL(distance_back),
            CONTROL(get_distance_back), CONTROL(GroupBox7), CONTROL(Label1), CONTROL(Label2)};
}

#undef CONTROL

// Group boxes hold their caption in the title property, labels and buttons in text. Asking for a
// property that a class lacks gives an invalid QVariant, which is how the fallback is chosen; a
// control with neither yields an empty string.
QString caption_of(const QWidget* control)
{
    const QVariant title = control->property("title");
    return title.isValid() ? title.toString() : control->property("text").toString();
}

} // namespace

// The fixture's fresh state is the one the program starts with.
void tst_mainform::start_up_state()
{
    QCOMPARE(state().length_factor, 0.025f);
    QCOMPARE(state().unit_factor, 1.0f);
    QCOMPARE(state().limit_value, 0);
    QCOMPARE(state().direction, 1);
    QCOMPARE(state().number_format, std::string("%.0f"));
    QCOMPARE(state().active_sensor, nullptr);
    QCOMPARE(state().active_display, nullptr);
    QCOMPARE(state().last_distance, 0.0f);
    QCOMPARE(state().last_length, 0.0);
    QCOMPARE(state().the_link.handle, serial_port::handle_type(0));
    // Compared by address: speaker, motor and brick must all point at the one link inside this
    // state, not at a copy or at the link of an earlier state.
    QCOMPARE(state().the_speaker.link, &state().the_link);
    QCOMPARE(state().the_motor.port, 0);
    QCOMPARE(state().the_motor.link, &state().the_link);
    QCOMPARE(state().the_brick.link, &state().the_link);
    // Unlike the motor, the sensors start without a link. They get link and port together from
    // rebind, as in next_fixture_starts_afresh.
    for (const ultrasonic_sensor* sensor : {&state().front_sensor, &state().back_sensor}) {
        QCOMPARE(sensor->link, nullptr);
        QCOMPARE(sensor->port, 0);
        QCOMPARE(sensor->status, 0);
        QCOMPARE(sensor->scale, 0.0f);
    }
}

// What one test changes ends with its fixture: the next starts as the program does.
void tst_mainform::next_fixture_starts_afresh()
{
    // The values must differ from those start_up_state expects, or the final check would prove
    // nothing: direction goes from 1 to -1, last_length from 0.0 to 12.5.
    switch_measurement_mode(inch_mode);
    accept_limit(40);
    state().direction = -1;
    state().active_sensor = &state().back_sensor;
    state().last_length = 12.5;
    // The motor and the sensor work over the link, so they are changed on the link worker and not
    // on the test's own thread.
    window_fixture::on_the_link_worker([] {
        state().the_motor.set_port(2);
        state().front_sensor.rebind(3, &state().the_link);
    });
    // The old fixture has to be gone before the new one is built. Assigning alone would construct
    // the second while the first still lives, and both would act on the same process-wide state.
    fixture_.reset();
    fixture_ = std::make_unique<window_fixture>();
    // A QCOMPARE that fails in there returns only from that function, but QTest still counts the
    // failure against this test.
    start_up_state();
}

void tst_mainform::init()
{
    fixture_ = std::make_unique<window_fixture>();
}

// Runs after a failed test too. Without the reset, the assignment in the next init would build the
// new window before destroying the old one.
void tst_mainform::cleanup()
{
    fixture_.reset();
}

void tst_mainform::window_frame()
{
    // The space at the end belongs to the expected title.
    QCOMPARE(form().windowTitle(), QStringLiteral("Verimo "));
    // Size, minimum and maximum are equal, so the window cannot be resized and the fixed positions
    // in controls_are_laid_out_data always apply.
    QCOMPARE(form().size(), QSize(805, 412));
    QCOMPARE(form().minimumSize(), QSize(805, 412));
    QCOMPARE(form().maximumSize(), QSize(805, 412));
    QCOMPARE(form().pos(), QPoint(223, 178));
    const Qt::WindowFlags flags = form().windowFlags();
    // Both hints go into one mask, so the check fails if either of them is set.
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(form().palette().color(QPalette::Window), QColor(Qt::white));
    // family() returns the name asked for, not the font found, so this holds on a system without
    // that font. The width of the font really used matters in captions_fit_their_controls.
    QCOMPARE(form().font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form().font().pointSize(), 8);
}

void tst_mainform::members_are_the_named_controls()
{
    for (const auto& [control, name] : members(form())) {
        // The null check comes first because the next two lines dereference the pointer; on
        // failure the name tells which member was not set.
        QVERIFY2(control, name);
        QCOMPARE(control->objectName(), QString::fromLatin1(name));
        // A control created without a parent would be its own window and fail here.
        QCOMPARE(control->window(), &form());
    }
}

void tst_mainform::controls_are_laid_out_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");

    // Geometry is relative to the parent, not to the window. bt_port at (16, 16) in Comport at
    // (24, 96) in GroupBox1 at (16, 112) therefore lies at (56, 224) in the window. In rows with
    // width -1 the size is not compared, because a label's size may depend on its font.
    const struct {
        const char* name;
        const char* parent;
        QRect geometry; // width -1: only the position is fixed
    } rows[] = {
        {"Image1", "TForm1", {0, 0, 689, 105}},
        {"GroupBox1", "TForm1", {16, 112, 321, 297}},
        {"GroupBox6", "TForm1", {40, 136, 129, 57}},
        {"update_sonar", "TForm1", {376, 328, 97, 17}},
        {"update_length", "TForm1", {376, 304, 97, 17}},
        {"set_inch", "TForm1", {376, 352, 97, 17}},
        {"sonar_limit", "TForm1", {432, 280, 33, 17}},
        {"GroupBox11", "TForm1", {520, 336, 265, 57}},
        {"GroupBox5", "TForm1", {344, 112, 457, 297}},
        {"button_con", "GroupBox1", {24, 232, 129, 41}},
        {"Motor", "GroupBox1", {168, 96, 129, 49}},
        {"Comport", "GroupBox1", {24, 96, 129, 49}},
        {"bt_port", "Comport", {16, 16, 97, 19}},
        {"motor_port", "GroupBox1", {184, 112, 97, 19}},
        {"GroupBox4", "GroupBox1", {168, 24, 129, 57}},
        {"output", "GroupBox4", {8, 16, 113, 33}},
        {"GroupBox2", "GroupBox1", {24, 160, 129, 49}},
        {"front_port", "GroupBox2", {16, 16, 97, 19}},
        {"GroupBox3", "GroupBox1", {168, 160, 129, 49}},
        {"back_port", "GroupBox3", {16, 16, 97, 19}},
        {"Button1", "GroupBox1", {168, 232, 129, 41}},
        {"Panel1", "GroupBox6", {16, 24, 89, 17}},
        {"battery_level", "Panel1", {0, 0, 89, 17}},
        {"GroupBox7", "GroupBox5", {16, 24, 145, 257}},
        {"Label1", "GroupBox7", {16, 144, -1, 0}},
        {"Label2", "GroupBox7", {112, 144, -1, 0}},
        {"fwd", "GroupBox5", {32, 64, 113, 25}},
        {"stop", "GroupBox5", {32, 96, 113, 33}},
        {"rev", "GroupBox5", {32, 136, 113, 25}},
        {"StaticText1", "GroupBox5", {600, 16, 4, 4}},
        {"sonar_front_box", "GroupBox5", {176, 24, 265, 49}},
        {"Label4", "sonar_front_box", {8, 24, -1, 0}},
        {"distance_front", "sonar_front_box", {88, 24, 57, 17}},
        {"Label8", "sonar_front_box", {152, 24, -1, 0}},
        {"get_distance_front", "sonar_front_box", {192, 24, 57, 17}},
        {"sonar_back_box", "GroupBox5", {176, 88, 265, 49}},
        {"Label6", "sonar_back_box", {8, 24, -1, 0}},
        {"distance_back", "sonar_back_box", {88, 24, 57, 17}},
        {"Label10", "sonar_back_box", {152, 24, -1, 0}},
        {"get_distance_back", "sonar_back_box", {192, 24, 57, 17}},
        {"length_box", "GroupBox5", {176, 151, 265, 58}},
        {"reset_distance", "length_box", {8, 32, 57, 17}},
        {"show_length", "length_box", {88, 32, 57, 17}},
        {"unit", "length_box", {152, 32, -1, 0}},
        {"get_length", "length_box", {192, 32, 57, 17}},
        {"speed", "GroupBox11", {8, 16, 249, 25}},
        {"Label12", "GroupBox11", {16, 40, -1, 0}},
        {"Label13", "GroupBox11", {224, 40, -1, 0}},
    };
    for (const auto& row : rows)
        QTest::newRow(row.name) << row.name << row.parent << row.geometry;
}

void tst_mainform::controls_are_laid_out()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);

    auto* control = form().findChild<QWidget*>(name);
    QVERIFY(control);
    // findChild searches all levels, so the parent needs a check of its own. Position alone does
    // not show it: motor_port lies within the area of Motor, and update_sonar within that of
    // GroupBox5, yet neither is a child of that box, so disabling the box would not disable them.
    QCOMPARE(control->parentWidget()->objectName(), parent);
    if (geometry.width() < 0)
        QCOMPARE(control->pos(), geometry.topLeft());
    else
        QCOMPARE(control->geometry(), geometry);
    // isVisible() is true only if all ancestors are shown as well, so the window must be open by
    // now. StaticText1 is let off: it has no caption and sits at x 600 in a parent 457 wide.
    QVERIFY(control->isVisible() || name == QLatin1String("StaticText1"));
}

void tst_mainform::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    // fwd, stop and rev carry an icon in place of text, so their empty caption is intended;
    // every_control_has_an_accessible_name checks the names they give to assistive tools.
    const char* rows[][2] = {
        {"GroupBox1", "Setup"}, {"GroupBox6", "Battery Level"}, {"update_sonar", "Update Sonar"},
        {"update_length", "Update length"}, {"set_inch", "Inch"}, {"GroupBox11", "Speed"},
        {"GroupBox5", "Remote"}, {"button_con", "Connect"}, {"Motor", "Motor"}, {"Comport", "Comport"},
        {"GroupBox4", "Connection Status"}, {"GroupBox2", "Sonar Front"}, {"GroupBox3", "Sonar back"},
        {"Button1", "Exit"}, {"GroupBox7", "Movement"}, {"Label1", "Sonar limit"}, {"Label2", "cm"},
        {"fwd", ""}, {"stop", ""}, {"rev", ""}, {"StaticText1", ""},
        {"sonar_front_box", "Sonar front"}, {"Label4", "Distance:"}, {"Label8", "cm"},
        {"get_distance_front", "Update"}, {"sonar_back_box", "Sonar back"}, {"Label6", "Distance:"},
        {"Label10", "cm"}, {"get_distance_back", "Update"}, {"length_box", "Length"},
        {"reset_distance", "Reset"}, {"unit", "cm"}, {"get_length", "Update"}, {"Label12", "0%"},
        {"Label13", "100%"},
    };
    for (const auto& row : rows)
        QTest::newRow(row[0]) << row[0] << row[1];
}

void tst_mainform::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);

    auto* control = form().findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(caption_of(control), caption);
}

// Captions must be readable whole with the font that stands in for the
// window's; the unit labels also take "inch".
void tst_mainform::captions_fit_their_controls()
{
    // This also finds widgets that Qt creates inside its own controls; those without a caption
    // drop out below.
    const QList<QWidget*> controls = form().findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const QString caption = caption_of(control);
        if (caption.isEmpty())
            continue;
        // The bare text width is enough for labels and group boxes. A check box also needs room
        // for its indicator, which its size hint includes, and a push button needs its margin on
        // both sides: a caption of 60 pixels with a margin of 5 needs 70.
        int needed = control->fontMetrics().horizontalAdvance(caption);
        if (qobject_cast<QCheckBox*>(control))
            needed = control->sizeHint().width();
        else if (qobject_cast<QPushButton*>(control))
            needed += 2 * control->style()->pixelMetric(QStyle::PM_ButtonMargin);
        QVERIFY2(needed <= control->width(), qPrintable(control->objectName()));
        if (qobject_cast<QLabel*>(control))
            QVERIFY2(control->fontMetrics().height() <= control->height(), qPrintable(control->objectName()));
    }
    // The loop above measured these four with the "cm" they show at start, so the wider word has
    // to be measured separately.
    for (QLabel* label : {form().Label2, form().Label8, form().Label10, form().unit})
        QVERIFY(label->fontMetrics().horizontalAdvance(QStringLiteral("inch")) <= label->width());
}

void tst_mainform::lists_and_their_selections()
{
    // Index 0 is COM1 and index 98 is COM99, hence the i + 1. COM2, selected at start, is index 1.
    QCOMPARE(form().bt_port->count(), 99);
    for (int i = 0; i < 99; ++i)
        QCOMPARE(form().bt_port->itemText(i), QStringLiteral("COM%1").arg(i + 1));
    QCOMPARE(form().bt_port->currentText(), QStringLiteral("COM2"));

    const QStringList motors{"Port A", "Port B", "Port C"};
    const QStringList sensors{"Port 1", "Port 2", "Port 3", "Port 4"};
    // Both sensor lists offer the same four ports but start apart, the front on Port 1 (index 0)
    // and the back on Port 2 (index 1), so the two sensors do not begin on the same port.
    const struct {
        QComboBox* list;
        QStringList entries;
        int selected;
    } lists[] = {{form().motor_port, motors, 0}, {form().front_port, sensors, 0}, {form().back_port, sensors, 1}};
    for (const auto& [list, entries, selected] : lists) {
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        QCOMPARE(shown, entries);
        QCOMPARE(list->currentIndex(), selected);
    }
    // A list that is not editable can only yield one of its entries, so no typed text has to be
    // handled as a port.
    for (QComboBox* list : form().findChildren<QComboBox*>())
        QVERIFY(!list->isEditable());
}

void tst_mainform::start_values()
{
    QCOMPARE(form().output->text(), QStringLiteral("Not connected"));
    QVERIFY(form().output->isReadOnly());
    // The boxes show a dash although last_distance and last_length start at 0, so a missing
    // reading can be told from a reading of zero.
    for (memo* box : {form().distance_front, form().distance_back, form().show_length}) {
        QCOMPARE(box->text(), QStringLiteral("-"));
        QVERIFY(box->isReadOnly());
    }
    QCOMPARE(form().show_length->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The mask drops the vertical alignment bits; without it a box that is also centred vertically
    // would fail the comparison.
    for (memo* box : {form().distance_front, form().distance_back, form().show_length, form().sonar_limit})
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    QCOMPARE(form().sonar_limit->text(), QStringLiteral("0"));
    QVERIFY(!form().sonar_limit->isReadOnly());
    // Three characters allow a typed limit of at most 999.
    QCOMPARE(form().sonar_limit->maxLength(), 3);

    QVERIFY(!form().update_sonar->isChecked());
    QVERIFY(form().update_length->isChecked());
    QVERIFY(!form().set_inch->isChecked());

    QCOMPARE(form().battery_level->minimum(), 0);
    QCOMPARE(form().battery_level->maximum(), 9000);
    QCOMPARE(form().battery_level->value(), 0);
    QVERIFY(!form().battery_level->isTextVisible());
    QCOMPARE(form().battery_level->toolTip(), QStringLiteral("Volt"));

    QCOMPARE(form().speed->orientation(), Qt::Horizontal);
    QCOMPARE(form().speed->minimum(), 0);
    QCOMPARE(form().speed->maximum(), 10);
    // With ten steps between the labels 0% and 100%, a start value of 7 stands at 70%.
    QCOMPARE(form().speed->value(), 7);
    QCOMPARE(form().speed->tickInterval(), 1);
    QCOMPARE(form().speed->tickPosition(), QSlider::TicksBelow);

    // The picture is wider than its control, 800 against the 689 in controls_are_laid_out_data.
    // With scaling off it is cut at the edge and not squeezed.
    QCOMPARE(form().Image1->pixmap().size(), QSize(800, 100));
    QVERIFY(!form().Image1->hasScaledContents());
    const struct {
        bitmap_button* button;
        int side;
    } glyphs[] = {{form().fwd, 17}, {form().rev, 17}, {form().stop, 25}};
    // A single available size means the icon holds one picture, and an equal icon size means it is
    // drawn at its own size.
    for (const auto& [button, side] : glyphs) {
        QCOMPARE(button->icon().availableSizes(), QList<QSize>{QSize(side, side)});
        QCOMPARE(button->iconSize(), QSize(side, side));
    }
}

// Each one-line box shows its whole line: nothing is scrolled away.
void tst_mainform::one_line_memos_show_one_line()
{
    for (memo* box : {form().sonar_limit, form().distance_front, form().distance_back, form().show_length}) {
        box->setText(QStringLiteral("-0.10"));
        QCOMPARE(box->height(), 17);
        // A scroll bar with maximum 0 has nowhere to go, so the text fits completely, whether or
        // not the bar itself is shown.
        QCOMPARE(box->verticalScrollBar()->maximum(), 0);
        QCOMPARE(box->horizontalScrollBar()->maximum(), 0);
    }
}

void tst_mainform::check_boxes_take_a_click_anywhere_data()
{
    QTest::addColumn<QPoint>("where");
    // Coordinates count from 0, so the last pixel of a box 97 wide and 17 high is (96, 16), the
    // bottom right corner below.
    QTest::newRow("top left corner") << QPoint(0, 0);
    QTest::newRow("on the box") << QPoint(6, 8);
    QTest::newRow("middle") << QPoint(48, 8);
    QTest::newRow("right end") << QPoint(96, 8);
    QTest::newRow("bottom right corner") << QPoint(96, 16);
}

// The box and its caption cover less than half of the 97 x 17 rectangle.
void tst_mainform::check_boxes_take_a_click_anywhere()
{
    QFETCH(QPoint, where);
    // The boxes are locked at start, and a disabled widget ignores clicks.
    form().lock_remote_controls(false);
    for (QCheckBox* box : {form().update_sonar, form().update_length, form().set_inch}) {
        QCOMPARE(box->size(), QSize(97, 17));
        // Two clicks at each point: the first must flip the box, the second must flip it back.
        // This works from either start state and leaves the box as it was.
        const bool was_checked = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, where);
        QVERIFY2(box->isChecked() != was_checked, qPrintable(box->objectName()));
        QTest::mouseClick(box, Qt::LeftButton, {}, where);
        QVERIFY2(box->isChecked() == was_checked, qPrintable(box->objectName()));

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        // The accessible rectangle is in screen coordinates, hence mapToGlobal. It must cover the
        // same full area that takes the clicks.
        QCOMPARE(accessible->rect(), QRect(box->mapToGlobal(QPoint(0, 0)), box->size()));
        QCOMPARE(accessible->role(), QAccessible::CheckBox);
        QCOMPARE(accessible->text(QAccessible::Name), box->text());
    }
    // set_inch has been switched on and off again by now, so the unit must be back at its start
    // text.
    QCOMPARE(form().Label2->text(), QStringLiteral("cm"));
}

// "Distance:" and the unit beside it are drawn the same in a disabled box as in an enabled one.
void tst_mainform::labels_in_disabled_sensor_boxes_look_enabled()
{
    const QList<QLabel*> labels{form().Label4, form().Label8, form().Label6, form().Label10};
    QList<QImage> drawn_disabled;
    for (QLabel* label : labels) {
        // The labels are disabled through their box. Checking this first makes sure the pictures
        // taken here really show the disabled state.
        QVERIFY2(!label->isEnabled(), qPrintable(label->objectName()));
        drawn_disabled << label->grab().toImage();
    }
    form().lock_remote_controls(false);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QVERIFY(labels[i]->isEnabled());
        QVERIFY2(labels[i]->grab().toImage() == drawn_disabled[i], qPrintable(labels[i]->objectName()));
    }
    // A disabled box's other contents still look disabled.
    form().lock_remote_controls(true);
    // The counter-check: if grabbing never showed a disabled look at all, the comparison of the
    // labels would pass without proving anything.
    const QImage update_disabled = form().get_distance_front->grab().toImage();
    form().lock_remote_controls(false);
    QVERIFY(form().get_distance_front->grab().toImage() != update_disabled);
}

void tst_mainform::drop_down_items_are_13_pixels_high()
{
    for (QComboBox* list : {form().bt_port, form().motor_port, form().front_port, form().back_port}) {
        list->showPopup();
        QAbstractItemView* entries = list->view();
        // The popup may take a moment to appear; QTRY_VERIFY keeps the event loop running until it
        // is visible or the wait times out. The rows are measured only after that.
        QTRY_VERIFY(entries->isVisible());
        // visualRect also gives the height of rows scrolled out of view, so the long list of COM
        // ports is checked to its end.
        for (int row = 0; row < list->count(); ++row)
            QVERIFY2(entries->visualRect(list->model()->index(row, 0)).height() == 13,
                     qPrintable(list->objectName() + QStringLiteral(" row %1").arg(row)));
        list->hidePopup();
    }
}

void tst_mainform::only_connection_controls_usable_at_start()
{
    // output is enabled as well, but it is read-only and not for operating, so the loop skips it
    // and it is checked at the end.
    const QList<QWidget*> usable{form().button_con, form().Button1, form().bt_port,
                                 form().motor_port, form().front_port, form().back_port};
    for (QWidget* control : form().findChildren<QWidget*>()) {
        // Leaves out what the user cannot operate, such as labels and group boxes, and the unnamed
        // widgets inside Qt's controls.
        if (control->focusPolicy() == Qt::NoFocus || !control->objectName().size()
            || control == form().output)
            continue;
        // Comparing for equality checks both directions: a connection control that is disabled
        // fails, and so does any other control that is enabled.
        QVERIFY2(control->isEnabled() == usable.contains(control), qPrintable(control->objectName()));
    }
    // Disabled one by one, also inside the disabled sensor boxes.
    for (QWidget* control : remote_controls(form()))
        QVERIFY2(control->testAttribute(Qt::WA_ForceDisabled), qPrintable(control->objectName()));
    // WA_ForceDisabled marks a widget disabled by its own call, not one that is merely inside a
    // disabled parent. Label4 is disabled at start through its box and still must not carry the
    // mark. The casts give the braced list a single element type, which the loop needs.
    for (QWidget* control : {static_cast<QWidget*>(form().length_box), static_cast<QWidget*>(form().GroupBox11),
                             static_cast<QWidget*>(form().Label1), static_cast<QWidget*>(form().Label4),
                             static_cast<QWidget*>(form().unit), static_cast<QWidget*>(form().Label12)})
        QVERIFY2(!control->testAttribute(Qt::WA_ForceDisabled), qPrintable(control->objectName()));
    QVERIFY(form().output->isEnabled());
    QVERIFY(form().battery_level->isEnabled());
}

void tst_mainform::lock_remote_controls_toggles_the_remote_controls()
{
    // Unlocking comes first because the window starts locked; the other way round, the first call
    // would change nothing.
    form().lock_remote_controls(false);
    for (QWidget* control : remote_controls(form()))
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    // Label4 has no lock of its own, so it can be enabled only if the sensor box around it is
    // enabled too.
    QVERIFY(form().Label4->isEnabled());

    form().lock_remote_controls(true);
    for (QWidget* control : remote_controls(form()))
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    // Connecting must stay possible while the remote controls are locked.
    QVERIFY(form().button_con->isEnabled());
}

void tst_mainform::tab_order()
{
    // Tab passes over disabled widgets, so the remote controls would be absent from the list while
    // locked.
    form().lock_remote_controls(false);
    form().button_con->setFocus();
    // The window must be active here, as focusWidget() is null otherwise. One name now and 21 key
    // presses make the 22 names expected.
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 21; ++i) {
        // The key goes to whichever control has the focus at that moment. A text box that took Tab
        // as input would keep the focus and appear twice in a row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // The order is not that of the screen: rev comes before stop although stop lies above it, and
    // the length controls come before those of the sonars.
    const QStringList expected{
        "button_con", "bt_port", "motor_port", "output", "front_port", "back_port", "Button1",
        "update_sonar", "update_length", "set_inch", "sonar_limit", "speed", "fwd", "rev", "stop",
        "reset_distance", "show_length", "get_length", "distance_front", "get_distance_front",
        "distance_back", "get_distance_back"};
    QCOMPARE(visited, expected);
}

void tst_mainform::every_control_has_an_accessible_name()
{
    for (QWidget* control : form().findChildren<QWidget*>()) {
        // Skips unnamed widgets, the empty StaticText1, and the inner parts of scroll areas, such
        // as the viewport of a memo.
        if (control->objectName().isEmpty() || control == form().StaticText1
            || control->parentWidget()->inherits("QAbstractScrollArea"))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
    }
    QCOMPARE(form().fwd->accessibleName(), QStringLiteral("Forward"));
    QCOMPARE(form().stop->accessibleName(), QStringLiteral("Stop"));
    QCOMPARE(form().rev->accessibleName(), QStringLiteral("Reverse"));
    // The three buttons that show "Update" each say which reading they update.
    QStringList button_names;
    // Check boxes are abstract buttons too, so their names take part in the comparison.
    for (QAbstractButton* button : form().findChildren<QAbstractButton*>())
        button_names << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
    // removeDuplicates() returns how many entries it took out, so 0 means that no two buttons
    // share a name.
    QCOMPARE(button_names.removeDuplicates(), 0);
    QCOMPARE(form().get_distance_front->accessibleName(), QStringLiteral("Update front distance"));
    QCOMPARE(form().get_distance_back->accessibleName(), QStringLiteral("Update back distance"));
    QCOMPARE(form().get_length->accessibleName(), QStringLiteral("Update travelled length"));
}

void tst_mainform::exit_closes_the_window()
{
    window_fixture::click(form().Button1);
    // Closing a window hides it. The form is read after the close, so closing must not delete it.
    QVERIFY(!form().isVisible());
}

// The test class is defined in this .cpp file, so the code moc generates for it has to be included
// below.
QTEST_MAIN(tst_mainform)
#include "tst_mainform.moc"

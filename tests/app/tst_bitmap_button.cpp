// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the glyph button: every mouse button reports its press and release,
// the keyboard by itself neither (a key holds it only through key_down, as the
// window's drive keys do), and a press, by mouse or key, that is lost still
// reports its release exactly once.
#include "bitmap_button.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Each test gets a fresh window from init() with the button under test, a plain push button to
// take the focus, and spies on press, release and click. The tests press by synthetic mouse events
// or by key_down(), take the press away or release it, and compare the spies' totals and the mouse
// button each signal carries. The window must be shown and active before a test begins, since
// several tests lose the press through focus or activation. cleanup() takes everything down again,
// so no count carries over to the next data row.
class tst_bitmap_button : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void any_mouse_button_presses_and_releases_data();
    void any_mouse_button_presses_and_releases();
    void release_outside_the_button_ends_the_press();
    void keyboard_reports_no_press();
    void lost_press_is_released_once_data();
    void lost_press_is_released_once();
    void two_buttons_held_are_both_released();

private:
    // Compares totals since init(), not since the last call. A failed compare returns from this
    // helper only, so the calling test goes on to its next line.
    void check_signals(int downs, int ups) const;

    // Owns both buttons below as their Qt parent; the raw pointers are valid only between init()
    // and cleanup().
    std::unique_ptr<QWidget> window_;
    bitmap_button* button_ = nullptr;
    QPushButton* other_ = nullptr;
    std::unique_ptr<QSignalSpy> downs_;
    std::unique_ptr<QSignalSpy> ups_;
    std::unique_ptr<QSignalSpy> clicks_;
};

using press_loss = std::function<void(bitmap_button*, QPushButton*)>;
// Lets the test data table carry the function as a column and QFETCH take it out again.
Q_DECLARE_METATYPE(press_loss)

void tst_bitmap_button::init()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(200, 100);
    button_ = new bitmap_button(window_.get());
    button_->setGeometry(10, 10, 113, 25);
    other_ = new QPushButton(QStringLiteral("Other"), window_.get());
    other_->setGeometry(10, 50, 80, 25);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // A window that never became active could not lose its activation, so the loss rows would
    // prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    downs_ = std::make_unique<QSignalSpy>(button_, &bitmap_button::mouse_down);
    ups_ = std::make_unique<QSignalSpy>(button_, &bitmap_button::mouse_up);
    clicks_ = std::make_unique<QSignalSpy>(button_, &QPushButton::clicked);
}

void tst_bitmap_button::cleanup()
{
    // The spies go while the button they listen to still exists; deleting the window then deletes
    // both buttons.
    downs_.reset();
    ups_.reset();
    clicks_.reset();
    window_.reset();
}

void tst_bitmap_button::check_signals(int downs, int ups) const
{
    QCOMPARE(downs_->count(), downs);
    QCOMPARE(ups_->count(), ups);
}

void tst_bitmap_button::any_mouse_button_presses_and_releases_data()
{
    QTest::addColumn<Qt::MouseButton>("mouse_button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void tst_bitmap_button::any_mouse_button_presses_and_releases()
{
    QFETCH(Qt::MouseButton, mouse_button);

    QTest::mousePress(button_, mouse_button);
    check_signals(1, 0);
    // The signal's first argument names the mouse button that went down.
    QCOMPARE(downs_->at(0).at(0).value<Qt::MouseButton>(), mouse_button);
    QVERIFY(button_->isDown());

    QTest::mouseRelease(button_, mouse_button);
    check_signals(1, 1);
    QCOMPARE(ups_->at(0).at(0).value<Qt::MouseButton>(), mouse_button);
    QVERIFY(!button_->isDown());
    // Only the left button clicks.
    QCOMPARE(clicks_->count(), mouse_button == Qt::LeftButton ? 1 : 0);
}

void tst_bitmap_button::release_outside_the_button_ends_the_press()
{
    // The release at (150, 80) is in the button's own coordinates, so it lies outside its 113 by
    // 25 area, though still inside the window.
    QTest::mousePress(button_, Qt::RightButton);
    QTest::mouseMove(button_, QPoint(150, 80));
    QTest::mouseRelease(button_, Qt::RightButton, {}, QPoint(150, 80));
    check_signals(1, 1);
}

void tst_bitmap_button::keyboard_reports_no_press()
{
    button_->setFocus();
    QTest::keyClick(button_, Qt::Key_Space);
    QTest::keyClick(button_, Qt::Key_Return);
    QTest::keyClick(button_, Qt::Key_Enter);
    check_signals(0, 0);
    // Space still clicks, for a button that has a click handler.
    QCOMPARE(clicks_->count(), 1);
}

void tst_bitmap_button::lost_press_is_released_once_data()
{
    QTest::addColumn<press_loss>("lose_press");
    QTest::addColumn<bool>("by_key");

    // Each loss is listed once and added as two rows below, held by mouse and held by key: six
    // losses make twelve rows.
    std::vector<std::pair<const char*, press_loss>> losses;
    losses.emplace_back("disabled", press_loss([](bitmap_button* b, QPushButton*) { b->setEnabled(false); }));
    losses.emplace_back("parent disabled",
                        press_loss([](bitmap_button* b, QPushButton*) { b->parentWidget()->setEnabled(false); }));
    losses.emplace_back("hidden", press_loss([](bitmap_button* b, QPushButton*) { b->hide(); }));
    losses.emplace_back("focus taken", press_loss([](bitmap_button*, QPushButton* other) { other->setFocus(); }));
    // The box is shown rather than executed, so the test itself can go on, wait for it and close
    // it.
    losses.emplace_back("modal box opens", press_loss([](bitmap_button* b, QPushButton*) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Box"), QStringLiteral("Text"),
                                    QMessageBox::Ok, b->window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        QVERIFY(QTest::qWaitForWindowActive(box));
        box->close();
    }));
    losses.emplace_back("window deactivated", press_loss([](bitmap_button* b, QPushButton*) {
        // With the Qt::Window flag the child is a top-level window of its own and can take the
        // activation away.
        auto* other_window = new QWidget(b->window(), Qt::Window);
        other_window->setAttribute(Qt::WA_DeleteOnClose);
        other_window->show();
        QApplication::setActiveWindow(other_window);
        QVERIFY(QTest::qWaitForWindowActive(other_window));
        other_window->close();
    }));
    for (const auto& [name, loss] : losses) {
        QTest::addRow("%s, mouse", name) << loss << false;
        QTest::addRow("%s, key", name) << loss << true;
    }
}

void tst_bitmap_button::lost_press_is_released_once()
{
    QFETCH(press_loss, lose_press);
    QFETCH(bool, by_key);

    // A key holds the focused button, as the mouse's press focuses it.
    if (by_key) {
        button_->setFocus();
        button_->key_down();
    } else {
        QTest::mousePress(button_, Qt::LeftButton);
    }
    check_signals(1, 0);
    QVERIFY(button_->isDown());
    lose_press(button_, other_);
    // Delivers what the loss left queued before the releases are counted.
    QCoreApplication::processEvents();
    check_signals(1, 1);
    QVERIFY(!button_->isDown());

    // A hold by key has no mouse button to name, so its release carries Qt::NoButton.
    QCOMPARE(ups_->at(0).at(0).value<Qt::MouseButton>(), by_key ? Qt::NoButton : Qt::LeftButton);
    QVERIFY(!button_->held_by_key());

    // The release that finally comes reports nothing more.
    if (by_key)
        button_->key_up();
    else
        QTest::mouseRelease(button_, Qt::LeftButton);
    // The totals still stand at one each, and a press that was lost must not count as a click
    // either.
    check_signals(1, 1);
    QCOMPARE(clicks_->count(), 0);
}

void tst_bitmap_button::two_buttons_held_are_both_released()
{
    QTest::mousePress(button_, Qt::LeftButton);
    QTest::mousePress(button_, Qt::RightButton);
    check_signals(2, 0);
    // No event loop runs between this and the check, so both releases must be reported from within
    // setEnabled(), in the order of the presses.
    button_->setEnabled(false);
    check_signals(2, 2);
    QCOMPARE(ups_->at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(ups_->at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
}

// Supplies main() with a QApplication; the moc include below is needed because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(tst_bitmap_button)
#include "tst_bitmap_button.moc"

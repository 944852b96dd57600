// SPDX-License-Identifier: GPL-3.0-or-later
// Why the port did not open, through the window: the status stays
// "COM-PORT NOT OK", the reason is the status memo's hint and one line on
// standard error, and it goes with the next open that succeeds.
#include "device_access.h"
#include "window_fixture.h"

#include "memo.h"
#include "readout_marks.h"
#include "remote_state.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QToolTip>

#include <cstdio>
#include <memory>
#include <unistd.h>

// The tests put an obstacle behind COM2, click Connect in a window, and compare the status text,
// its tooltip and the captured standard error with one expected sentence. The data rows carry just
// a short cause word; the test body builds both the obstacle and the expected text from it. Setup
// comes first, then the capture, then the click, so that the capture holds the output of that
// click alone. The remaining tests check that the hint appears under the mouse and that a later
// success removes it.
class tst_open_failures : public QObject {
    Q_OBJECT

private slots:
    void the_reason_is_the_status_hint_data();
    void the_reason_is_the_status_hint();
    void the_hint_shows_when_the_mouse_rests_on_the_status();
    void a_later_successful_connect_clears_the_hint();
};

namespace {

// Collects what the process writes to standard error while it lives.
class stderr_capture {
public:
    stderr_capture()
    {
        // The file has a handle to redirect to only once it is open.
        file_.open();
        // Text buffered before the capture goes to the real standard error here, not into the
        // file.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~stderr_capture() { restore(); }

    // The lines written so far that the program began with its own name.
    QStringList program_lines()
    {
        // Ends the capture: buffered text is flushed into the file and the real standard error
        // returns, so later output is no longer collected.
        restore();
        // The redirected descriptor shares its offset with file_, so after the writes it stands at
        // the end and reading has to start again from 0.
        file_.seek(0);
        QStringList lines;
        // "verimo: x\n" splits into "verimo: x" and an empty piece; the prefix test drops the
        // empty piece along with lines from other sources, such as Qt warnings.
        for (const QByteArray& line : file_.readAll().split('\n'))
            if (line.startsWith("verimo: "))
                lines << QString::fromLocal8Bit(line);
        return lines;
    }

private:
    void restore()
    {
        // -1 means nothing is left to undo, so the destructor does nothing after program_lines()
        // has already restored the descriptor.
        if (saved_ < 0)
            return;
        // Has to come before dup2, or text still in the buffer would miss the file.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

// Reads the variable at each call; if it were unset, the path would be /verimo/ports.
QString ports_directory()
{
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/verimo/ports");
}

QString link_to(const QString& device)
{
    return ports_directory() + QStringLiteral("/com2 (a link to ") + device + QLatin1Char(')');
}

// Lets anyone reach the ports directory, so that only the device refuses.
void open_the_way_to_the_ports()
{
    const QFile::Permissions open_folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QDir dir(ports_directory());
    // The three levels are ports, verimo and the XDG_CONFIG_HOME folder itself; without search
    // permission on each, an open would be refused before it reached the device.
    for (int level = 0; level < 3; ++level) {
        QFile::setPermissions(dir.path(), open_folder);
        dir.cdUp();
    }
}

} // namespace

void tst_open_failures::the_reason_is_the_status_hint_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing link target") << "missing";
    QTest::newRow("device without permission") << "permission";
    QTest::newRow("port held by another open") << "held";
    QTest::newRow("not a serial device") << "plain file";
    // Terminals of the system's own, which raw mode would take from the user.
    QTest::newRow("the pseudo-terminal master /dev/ptmx") << "/dev/ptmx";
    QTest::newRow("the controlling terminal /dev/tty") << "/dev/tty";
}

void tst_open_failures::the_reason_is_the_status_hint()
{
    QFETCH(QString, cause);
    window_fixture fixture;
    TForm1& form = fixture.form();
    QString expected;
    std::unique_ptr<lone_pty> pty;
    serial_link holder;
    QTemporaryFile plain_file;
    std::unique_ptr<unprivileged_file_access> as_user;
    QTemporaryDir devices;

    if (cause == QLatin1String("missing")) {
        // The hint names the devices present: here a fake adapter, a pty under its name.
        pty = std::make_unique<lone_pty>();
        const QString adapter = devices.filePath(QStringLiteral("ttyUSB0"));
        QVERIFY(QFile::link(QString::fromStdString(pty->path()), adapter));
        state().serial_device_directory = devices.path().toStdString();
        fixture.publish_port(2, "/nonexistent/verimo-device");
        expected = QStringLiteral("No such COM link or device: ") + link_to(QStringLiteral("/nonexistent/verimo-device"))
            + QStringLiteral(". Present: ") + adapter
            + QStringLiteral(" (no COM name); `verimo --ports` tells how to map one.");
    } else if (cause == QLatin1String("permission")) {
        pty = std::make_unique<lone_pty>();
        QVERIFY(!pty->path().empty());
        QVERIFY(pty->give_to_serial_group());
        QVERIFY(pty->set_mode(0060));
        if (geteuid() == 0 && pty->in_supplementary_group())
            QSKIP("root belongs to the pty's group, so the group's access lets it in");
        fixture.publish_port(2, pty->path());
        open_the_way_to_the_ports();
        // The file user id is the thread's: the link worker opens the port.
        window_fixture::on_the_link_worker([&as_user] { as_user = std::make_unique<unprivileged_file_access>(); });
        if (!as_user->works())
            QSKIP("running as root, and this thread cannot take another file user id: modes deny root nothing");
        const QString group = QString::fromStdString(pty->group_name());
        expected = QStringLiteral("Permission denied: ") + link_to(QString::fromStdString(pty->path()))
            + QStringLiteral("; the device belongs to group %1: add yourself with `sudo usermod -aG %1 $USER`, "
                             "then log in again").arg(group);
    } else if (cause == QLatin1String("held")) {
        QVERIFY(holder.open("\\\\.\\COM2"));
        const QString device = QFile::symLinkTarget(ports_directory() + QStringLiteral("/com2"));
        expected = QStringLiteral("In use by another program: ") + link_to(device);
    } else if (cause.startsWith(QLatin1String("/dev/"))) {
        fixture.publish_port(2, cause.toStdString());
        expected = QStringLiteral("Not a serial device: ") + link_to(cause);
    } else {
        QVERIFY(plain_file.open());
        fixture.publish_port(2, plain_file.fileName().toStdString());
        expected = QStringLiteral("Not a serial device: ") + link_to(plain_file.fileName());
    }

    stderr_capture errors;
    fixture.click_connect();
    window_fixture::on_the_link_worker([&as_user] { as_user.reset(); });

    QCOMPARE(form.output->text(), QStringLiteral("COM-PORT NOT OK"));
    QCOMPARE(form.output->toolTip(), expected);
    // The stale marks' look at the last answer leaves the reason standing.
    QTest::qWait(3 * readout_marks::look_period_ms);
    QCOMPARE(form.output->toolTip(), expected);
    QCOMPARE(errors.program_lines(), QStringList{QStringLiteral("verimo: ") + expected});
    QCOMPARE(form.button_con->text(), QStringLiteral("Connect"));
    QVERIFY(!state().the_link.is_open());
    holder.close();
}

void tst_open_failures::the_hint_shows_when_the_mouse_rests_on_the_status()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    fixture.publish_port(2, "/nonexistent/verimo-device");
    fixture.click_connect();

    QTest::mouseMove(form.output->viewport(), form.output->viewport()->rect().center());

    // A tooltip appears only after a delay, hence the polling.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), form.output->toolTip());
    // The tooltip belongs to the whole application and would otherwise still be showing in the
    // next test.
    QToolTip::hideText();
}

void tst_open_failures::a_later_successful_connect_clears_the_hint()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    serial_link holder;
    QVERIFY(holder.open("\\\\.\\COM2"));
    fixture.click_connect();
    QVERIFY(!form.output->toolTip().isEmpty());
    holder.close();

    stderr_capture errors;
    fixture.click_connect();

    QCOMPARE(form.output->text(), QStringLiteral("Connection OK!"));
    // The reason has gone; what is left tells of the brick's answers.
    QVERIFY(form.output->toolTip().startsWith(QLatin1String("The brick ")));
    QCOMPARE(errors.program_lines(), QStringList());
}

QTEST_MAIN(tst_open_failures)
#include "tst_open_failures.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Every failing sequence random play has found, shrunk, kept as an ordinary
// case: each must now play through with no rule broken.
#include "driver.h"
#include "play_application.h"

#include <QTest>

class tst_found_sequences : public QObject {
    Q_OBJECT

private slots:
    void plays_without_a_violation_data();
    void plays_without_a_violation();
};

void tst_found_sequences::plays_without_a_violation_data()
{
    QTest::addColumn<QString>("steps");

    // A free run held through Disconnect and Connect at once: the
    // Disconnect's stop may reach the brick after the new connect began.
    QTest::newRow("Disconnect and Connect at once while a free run is held")
        << "connect release=fwd/middle press=fwd/right connect connect";
    // A sensor busy four times after each write on a 19200-baud line: every
    // reply comes, but a connect's six readings held the window past a second.
    QTest::newRow("Connect to a busy sensor on a 19200-baud line")
        << "limit= line-rate=19200 wait=0 update=length busy=4 slow=0 connect update=back focus-away connect";
    // A sonar-limited run pressed while the sensor was busy for good, the
    // fault cleared during its first reading: the run rightly drives.
    QTest::newRow("a busy sensor comes free during a sonar-limited run's first reading")
        << "busy-forever=1 connect wait=181 limit=60 release=fwd/right release=fwd/left press=fwd/right update=front "
           "busy-forever=0 press=fwd/middle";
    // Down sent to the greyed COM list while the focus stayed on Reset: the
    // drive keys took the focus for the key's receiver and drove in reverse.
    QTest::newRow("a key sent to a control without the focus drives nothing")
        << "connect update=length wait=294 reset release=fwd/left list=com/2";
    // Forward double-clicked, then Update at once, on a brick whose replies
    // come cut to nothing after a quiet second (found by the soak through X
    // input): the Update click held the link while it waited out the run's
    // given-up reply and its own, and the run's stop went out 3 s after the
    // release. A click's waits now give way to a stop that waits.
    QTest::newRow("Update right after a double click on Forward, on a brick gone silent")
        << "connect wait=1643 noise=0 wait=18 cut=0 double-click=fwd update=front";
    // The middle button held on Forward takes the later left clicks meant for
    // Connect (the pointer's grab), and on a Bluetooth link gone to sleep the
    // run's start and stop reach the brick 0.8 s after the tap: the rule now
    // lets a start written during the intent arrive after the link's wake.
    QTest::newRow("a tap's start arrives after a sleeping link's wake")
        << "connect key-repeat=tab link=bluetooth press=fwd/middle connect wait=1398 connect";
    // The third soak's seed 1797434032 (not shrunk): a button held on a drive
    // button takes the left clicks meant for Connect, and on a link that
    // sleeps after 354 ms and wakes in 1.2 s, what a run wrote before the
    // Disconnect reached the brick after it. The rule now lets telegrams in
    // flight arrive after the link's wake.
    QTest::newRow("a run's telegrams arrive after Disconnect through a sleeping link")
        << "connect wait=1434 wait=198 press=fwd/middle wait=0 turnaround=1 press=fwd/left stop connect key-repeat=up connect wait=1339 box=sonar wake=1218 wait=2432 release=rev/middle focus=length-update wait=0 key-release=escape"
           " press=rev/right press=rev/middle release=fwd/middle wait=0 key-press=tab wait=260 wait=121 connect mute=1 connect sleep-after=354 mute=0 wait=1632 front-wall=89 connect release=fwd/right press=fwd/left box=inch connect double-click=connect wait=230";
    // Connect pressed with the left button while the middle one held a drive
    // button, so the release went to the drive button and Connect stayed
    // down; a Space released on it then clicked it, as a button does, and
    // connected. The rule took only a mouse release for a click on Connect,
    // so the connect's battery query looked like a telegram while
    // disconnected. Found with a planted fault (a key release that does not
    // end its hold), which the rows need not have.
    QTest::newRow("Space's release clicks a Connect left down by the mouse")
        << "wait=11 front-wall=134 connect wait=1462 wait=197 key-press=up back-wall=5 list=front/1 press=fwd/middle key-hold=space/242 wait=0 press=fwd/right wait=0 wait=0 wait=194 wait=280 key-press=space wait=40 key-press=up hangup wait=110"
           " double-click=connect line-rate=57600 limit=4 update=back comeback wait=166 press=rev/middle connect wait=1758 release=fwd/left press=rev/left press=fwd/middle wait=16 wait=159 key-release=space update=length";
    // The fifth soak's seed 1797445327 (not shrunk): Up held while the focus
    // was on another control, then the window lost the keyboard. A control
    // inside the window learns that from WindowDeactivate, not from
    // ActivationChange, so the drive button never let go of the key's hold
    // and the forward run drove on with no one holding it.
    QTest::newRow("a key's hold ends when the window loses the keyboard")
        << "connect key-press=tab wait=0 wait=114 wait=0 key-hold=up/891 key-repeat=escape box=sonar press=rev/middle wait=46 wait=1904 wait=233 press=fwd/left update=length slow=6 key-release=tab focus=length-update wait=190 stop update=back"
           " press=fwd/right wait=0 wait=86 wait=0 release=fwd/middle wait=2448 stop key-press=space key-press=up front-wall=102 focus-away line-rate=0 cut=3 wait=1951 wait=2025 cut=-1 front-wall=118 wait=0 close press=rev/right";
    // The sixth soak's seed 1798926992, shrunk: a limit the new unit refuses,
    // then a press on Forward, whose message box was still open when the
    // sequence's closing close came. A window a modal box blocks drops its
    // close, as on any desktop; the operator answers the box and closes again.
    QTest::newRow("a close that a message box blocked is made again")
        << "connect key-hold=down/733 box=inch limit=150 press=fwd/middle";
    // Driving by keys alone: Up on a check box, Down with a second key, Space
    // held on Reverse, a sonar-limited run ended by Escape. Its first steps are
    // what the shrinker left of a planted fault, a key release that did not
    // end its hold.
    QTest::newRow("keys alone drive forward, reverse and stop")
        << "connect focus=sonar key-press=up wait=300 key-repeat=up key-release=up wait=1800 key-press=down wait=300 "
           "key-press=tab key-release=tab key-repeat=down key-release=down wait=1800 focus=rev key-press=space wait=300 "
           "key-release=space wait=1800 limit=60 focus=sonar key-press=up key-release=up wait=300 key-press=escape "
           "key-release=escape wait=1800";
}

void tst_found_sequences::plays_without_a_violation()
{
    QFETCH(QString, steps);
    const play_result result = play(parse_steps(steps.toStdString()));
    QString broken;
    for (const std::string& violation : result.violations)
        broken += QString::fromStdString(violation) + QLatin1Char('\n');
    QVERIFY2(result.violations.empty(), qPrintable(broken));
}

// The play's own application, which shows the rules the window's input.
int main(int argc, char** argv)
{
    play_application app(argc, argv);
    tst_found_sequences test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_found_sequences.moc"

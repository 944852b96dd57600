// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the memo: what the limited box takes from typing and pasting, and
// the alignment of a right-aligned box.
#include "memo.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

// Drives a real memo widget with simulated key presses and a clipboard paste, then compares its
// text or alignment with what is expected. The typing test is table-driven: Qt Test runs it once
// per row of the data slot with the same name plus _data, and each row gets a fresh box.
class tst_memo : public QObject {
    Q_OBJECT

private slots:
    void typing_stops_at_the_limit_data();
    void typing_stops_at_the_limit();
    void paste_is_cut_to_the_room_left();
    void read_only_memo_takes_no_typing();
    void alignment_survives_new_text();
};

namespace {

// Key presses as the operator makes them: "\n" stands for Enter, "\b" for
// Backspace, "^a" for Ctrl+A.
void type(memo& box, const QString& keys)
{
    // Each press is sent on its own, so the box applies its limit key by key. A '^' also consumes
    // the character after it, so it must not be the last one in the string.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys[i] == QLatin1Char('\n'))
            QTest::keyClick(&box, Qt::Key_Return);
        else if (keys[i] == QLatin1Char('\b'))
            QTest::keyClick(&box, Qt::Key_Backspace);
        else if (keys[i] == QLatin1Char('^'))
            QTest::keyClick(&box, keys[++i].toLatin1(), Qt::ControlModifier);
        else
            QTest::keyClicks(&box, QString(keys[i]));
    }
}

} // namespace

void tst_memo::typing_stops_at_the_limit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");

    QTest::newRow("four digits") << "" << "1234" << "123";
    // The box is full after 1, Enter and 2, so the 3 is dropped.
    QTest::newRow("Enter counts as one") << "" << "1\n23" << "1\n2";
    QTest::newRow("Enter refused when full") << "" << "123\n" << "123";
    QTest::newRow("Backspace makes room") << "" << "123\b4" << "124";
    // The box is already full, yet the 4 is accepted because the selected text it replaces frees
    // its room.
    QTest::newRow("selection is replaced") << "123" << "^a4" << "4";
    QTest::newRow("after the start text") << "0" << "12" << "012";
}

void tst_memo::typing_stops_at_the_limit()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    memo box;
    box.setMaxLength(3);
    box.setText(start);
    // New keys must land behind the start text: with "0" and keys "12" the row expects "012".
    box.moveCursor(QTextCursor::End);
    type(box, keys);
    QCOMPARE(box.text(), expected);
}

void tst_memo::paste_is_cut_to_the_room_left()
{
    memo box;
    box.setMaxLength(3);
    box.setText(QStringLiteral("5"));
    box.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("98765"));
    // One character is present and the limit is 3, so the first two of "98765" fit and the rest is
    // cut.
    box.paste();
    QCOMPARE(box.text(), QStringLiteral("598"));
}

void tst_memo::read_only_memo_takes_no_typing()
{
    memo box;
    // Set before the text on purpose: read-only has to block keys but still let setText through.
    box.setReadOnly(true);
    box.setText(QStringLiteral("-"));
    QTest::keyClicks(&box, QStringLiteral("12"));
    QCOMPARE(box.text(), QStringLiteral("-"));
}

void tst_memo::alignment_survives_new_text()
{
    memo box;
    box.setAlignment(Qt::AlignRight);
    box.setText(QStringLiteral("25"));
    box.setLineWrapMode(QPlainTextEdit::NoWrap);
    box.setText(QStringLiteral("9.84"));
    // The mask drops any vertical flags, so the comparison looks at the horizontal part alone.
    QCOMPARE(box.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

QTEST_MAIN(tst_memo)
#include "tst_memo.moc"

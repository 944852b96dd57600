// SPDX-License-Identifier: GPL-3.0-or-later
// The files owed stops are kept in between sessions: a COM name from outside
// never leads out of the state folder, a file's junk is ignored, and a folder
// that cannot be written loses nothing but the file.
#include "owed_stops_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Checks on real files that path_for turns a COM name into a path, that write stores a bit mask of
// ports there and that read returns it. The folder is found through XDG_STATE_HOME, so init points
// that variable at a temporary home before each test and cleanup puts the old value back. home_
// lasts as long as the test object, so the tests that leave files in it use different COM names.
class tst_owed_stops_file : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void com_name_becomes_a_file_name_in_the_state_folder_data();
    void com_name_becomes_a_file_name_in_the_state_folder();
    void ports_written_are_read_back_and_none_removes_the_file();
    void lines_naming_no_port_are_ignored();
    void folder_that_cannot_be_made_fails_the_write();

private:
    QTemporaryDir home_;
    QByteArray old_state_;
};

void tst_owed_stops_file::init()
{
    old_state_ = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", home_.path().toLocal8Bit());
}

void tst_owed_stops_file::cleanup()
{
    // A variable that was unset comes back as an empty one, which the XDG rules treat as unset.
    qputenv("XDG_STATE_HOME", old_state_);
}

void tst_owed_stops_file::com_name_becomes_a_file_name_in_the_state_folder_data()
{
    QTest::addColumn<QString>("com_name");
    QTest::addColumn<QString>("file_name");
    QTest::newRow("COM name") << "COM2" << "owed-stops-COM2";
    // With each dot and slash escaped, the name stays a single path component and cannot climb out
    // of the folder.
    QTest::newRow("a way out") << "../../etc/x" << "owed-stops-%2E%2E%2F%2E%2E%2Fetc%2Fx";
    QTest::newRow("Windows device path") << "\\\\.\\COM12" << "owed-stops-%5C%5C%2E%5CCOM12";
    QTest::newRow("empty") << "" << "owed-stops-";
    // Escaping goes by byte, so the one letter é, two bytes in UTF-8, becomes %C3%A9.
    QTest::newRow("bytes beyond ASCII and a space") << QString::fromUtf8("COM \xC3\xA9") << "owed-stops-COM%20%C3%A9";
    QTest::newRow("long, cut") << QString(200, QLatin1Char('x')) << "owed-stops-" + QString(80, QLatin1Char('x'));
}

void tst_owed_stops_file::com_name_becomes_a_file_name_in_the_state_folder()
{
    QFETCH(QString, com_name);
    QFETCH(QString, file_name);
    const QString path = QString::fromStdString(owed_stops_file::path_for(com_name.toStdString()));
    QCOMPARE(path, QDir(home_.path()).filePath(QStringLiteral("verimo/") + file_name));
}

void tst_owed_stops_file::ports_written_are_read_back_and_none_removes_the_file()
{
    const std::string path = owed_stops_file::path_for("COM3");
    // A file that does not exist reads as no ports owed.
    QCOMPARE(owed_stops_file::read(path), 0u);
    QVERIFY(owed_stops_file::write(path, 0b101));
    QCOMPARE(owed_stops_file::read(path), 0b101u);
    QVERIFY(owed_stops_file::write(path, 0b010));
    QCOMPARE(owed_stops_file::read(path), 0b010u);
    QVERIFY(!QFile::exists(QString::fromStdString(path + ".new")));
    QVERIFY(owed_stops_file::write(path, 0));
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
}

void tst_owed_stops_file::lines_naming_no_port_are_ignored()
{
    const std::string path = owed_stops_file::path_for("COM4");
    // path_for only names the file; the folder has to be made here because write is not called.
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is given because the data contains a zero byte. Only the lines B (0b010) and C
    // (0b100) count, together 0b110; AA is not taken for A.
    file.write("D\nB\n\nAA\nC\n\xff\x00\n", 13);
    file.close();
    QCOMPARE(owed_stops_file::read(path), 0b110u);
}

void tst_owed_stops_file::folder_that_cannot_be_made_fails_the_write()
{
    // The state folder's place is taken by a file.
    QTemporaryDir home;
    // A home of its own keeps the blocking file out of the shared one.
    qputenv("XDG_STATE_HOME", home.path().toLocal8Bit());
    QFile blocker(home.filePath(QStringLiteral("verimo")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string path = owed_stops_file::path_for("COM5");
    QVERIFY(!owed_stops_file::write(path, 0b001));
    QCOMPARE(owed_stops_file::read(path), 0u);
}

QTEST_MAIN(tst_owed_stops_file)
#include "tst_owed_stops_file.moc"

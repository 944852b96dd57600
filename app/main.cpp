// Starts the program: the application, the main window and its message loop.
// An error that escapes to the top is shown in the application's error display.
#include "error_display.h"
#include "mainform.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    try {
        QApplication::setApplicationName(application_title);
        Form1 = new TForm1;
        Form1->show();
        const int status = QApplication::exec();
        delete Form1;
        Form1 = nullptr;
        return status;
    } catch (const std::exception& error) {
        show_application_error(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        show_application_error(QString());
    }
    return 1;
}

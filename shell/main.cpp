// quenbrix: the desktop program. Everything but the start lives in the shell library.
#include <QApplication>
#include <QFile>
#include <QIcon>

#include "ini_file.h"
#include "program.h"
#include "widget_dialog_host.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenbrix"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quenbrix-32.png")));

    quenbrix::WidgetDialogHost dialogs;
    quenbrix::SystemClock clock;
    const quenbrix::ShellEnv env{
        dialogs, clock, quenbrix::DefaultFileSystem(), QString::fromUtf8(quenbrix::kHelpFileName),
        quenbrix::IniFileName(QFile::encodeName(QApplication::applicationFilePath()).toStdString())};
    quenbrix::Program program(env, QApplication::arguments().mid(1));
    program.Form().show();
    return QApplication::exec();
}

// quenbrix: the desktop program. Everything but the start lives in the shell library.
#include <QApplication>
#include <QIcon>
#include <string>
#include <vector>

#include "executable_paths.h"
#include "ini_file.h"
#include "program.h"
#include "widget_dialog_host.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenbrix"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quenbrix-32.png")));

    quenbrix::WidgetDialogHost dialogs;
    quenbrix::SystemClock clock;
    const quenbrix::ShellEnv env{dialogs, clock, quenbrix::DefaultFileSystem(),
                                 QString::fromUtf8(quenbrix::kHelpFileName),
                                 quenbrix::IniFileName(quenbrix::ExecutablePath())};
    // The names as the bytes they are, not as QApplication::arguments(), whose texts lose every byte that
    // is not UTF-8. QApplication has taken its own options out of argv by now.
    quenbrix::Program program(env, std::vector<std::string>(argv + 1, argv + argc));
    program.Form().show();
    return QApplication::exec();
}

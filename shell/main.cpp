// quenbrix: the desktop program. Everything but the start lives in the shell library.
#include <QApplication>
#include <QIcon>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/widget_dialog_host.h"
#include "platform/desktop.h"
#include "platform/executable_paths.h"
#include "platform/program.h"
#include "platform/program_locations.h"
#include "quenbrix_version.h"

namespace {

void PrintUsage() {
    std::cout << "Usage: quenbrix [FILE...]\n"
                 "       quenbrix --help | --version\n"
                 "\n"
                 "Decodes the "
              << quenbrix::kWhatItDecodes
              << " members of each FILE in a window.\n"
                 "The files named here are queued and decoded once the window is up;\n"
                 "File, Open... and files dropped on the window queue more.\n"
                 "Qt's own options, such as -platform or -style, are taken by Qt.\n"
                 "See quenbrix(1).\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so that they need no display; only as the sole argument, as every
    // other argument is a file to decode.
    const std::string_view only = argc == 2 ? std::string_view(argv[1]) : std::string_view();
    if (only == "--version") {
        std::cout << "quenbrix " << quenbrix::kVersion << std::endl;
        return std::cout ? 0 : 1;
    }
    if (only == "--help" || only == "-h") {
        PrintUsage();
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quenbrix"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quenbrix-32.png")));

    const quenbrix::ProgramFiles files =
        quenbrix::FindProgramFiles(quenbrix::ExecutablePath(), quenbrix::kHelpFileName);
    const std::string& settingsFile = files.settingsFile;
    quenbrix::WidgetDialogHost dialogs;
    quenbrix::SystemClock clock;
    quenbrix::SystemDesktop desktop;
    const quenbrix::ShellEnv env{dialogs,
                                 clock,
                                 quenbrix::DefaultFileSystem(),
                                 quenbrix::DefaultIniFileSystem(),
                                 desktop,
                                 files.helpFile,
                                 settingsFile,
                                 files.startDirectory};
    // The names as the bytes they are, not as QApplication::arguments(), whose texts lose every byte that
    // is not UTF-8. QApplication has taken its own options out of argv by now.
    quenbrix::Program program(env, std::vector<std::string>(argv + 1, argv + argc));
    program.Form().show();
    return QApplication::exec();
}

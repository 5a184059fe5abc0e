// The program as a whole: what it needs from outside and its three windows, created in start-up order
// (main window, about box, options dialog) and kept until the program ends.
#pragma once

#include <string>
#include <vector>

#include "dialogs/about_box.h"
#include "dialogs/dialog_host.h"
#include "dialogs/dlg_options.h"
#include "directory_settings.h"
#include "io/file_system.h"
#include "main_window/uue_app_form.h"
#include "platform/executable_paths.h"
#include "run/clock.h"
#include "settings_store.h"

namespace quenbrix {

class Program {
public:
    // Creates the three windows, hidden; the main window queues `arguments` (the command line's file
    // names as bytes, without the program's name) for decoding once the event loop runs.
    Program(const ShellEnv& env, const std::vector<std::string>& arguments);

    TUUeAppForm& Form() { return m_form; }
    TAboutBox& AboutBox() { return m_aboutBox; }
    TDlgOptions& OptionsDialog() { return m_optionsDialog; }
    DirectorySettings& Settings() { return m_settings; }
    OutputChoices& Output() { return m_output; }

private:
    DirectorySettings m_settings;
    OutputChoices m_output;
    TUUeAppForm m_form;
    TAboutBox m_aboutBox;
    TDlgOptions m_optionsDialog;
};

}  // namespace quenbrix

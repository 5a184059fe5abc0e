// The program as a whole: what it needs from outside and its three windows, created in start-up order
// (main window, about box, options dialog) and kept until the program ends.
#pragma once

#include <string>
#include <vector>

#include "about_box.h"
#include "clock.h"
#include "dialog_host.h"
#include "directory_settings.h"
#include "dlg_options.h"
#include "executable_paths.h"
#include "file_system.h"
#include "uue_app_form.h"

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

private:
    DirectorySettings m_settings;
    TUUeAppForm m_form;
    TAboutBox m_aboutBox;
    TDlgOptions m_optionsDialog;
};

}  // namespace quenbrix

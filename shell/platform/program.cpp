/*
 * Builds the windows around one shared pair of settings objects, then links them.
 */
#include "platform/program.h"

namespace quenbrix {

Program::Program(const ShellEnv& env, const std::vector<std::string>& arguments)
    : m_form(env, m_settings, m_output, arguments),
      m_aboutBox(),
      m_optionsDialog(m_settings, m_output, env.dialogs, env.files, env.startDirectory) {
    // The form is constructed before both dialogs, so it gets their pointers only here.
    m_form.SetAboutBox(&m_aboutBox);
    m_form.SetOptionsDialog(&m_optionsDialog);
    m_optionsDialog.SetHelpViewer(&m_form.Help());
}

}  // namespace quenbrix

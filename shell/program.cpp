#include "program.h"

// Q_INIT_RESOURCE names a function of the global namespace, so it must be called from there.
static void InitShellResources() {
    Q_INIT_RESOURCE(quenbrix);
}

namespace quenbrix {

void LoadShellResources() {
    // The resources live in a static library, whose automatic registration the linker may drop.
    static const bool loaded = (InitShellResources(), true);
    (void)loaded;
}

Program::Program(const ShellEnv& env, const QStringList& arguments)
    : m_form(env, m_settings, arguments), m_aboutBox(), m_optionsDialog(m_settings, env.dialogs) {
    m_form.SetAboutBox(&m_aboutBox);
    m_form.SetOptionsDialog(&m_optionsDialog);
}

}  // namespace quenbrix

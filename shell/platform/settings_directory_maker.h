// SettingsDirectoryMaker: makes the directory of a settings file that lives in the user's configuration
// directory, which a new user does not have yet, at the moment the window is about to save into it.
//
// The main window saves its settings in its own close handler. Installed as an event filter on that
// window, this object sees each close request first and creates the missing directories (mode 0700),
// so nothing is created by a program that is started and never closed. When they cannot be made, the
// save that follows fails and reports it as any failed save does.
#pragma once

#include <QObject>
#include <string>

namespace quenbrix {

class SettingsDirectoryMaker final : public QObject {
    Q_OBJECT
public:
    explicit SettingsDirectoryMaker(std::string settingsFile, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string m_settingsFile;
};

}  // namespace quenbrix

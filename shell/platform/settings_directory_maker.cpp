/*
 * Filters close events to create the settings file's parent directories, then hands every event on
 * to QObject's filter, which returns false, so the close handler still runs.
 */
#include "platform/settings_directory_maker.h"

#include <QEvent>

#include "platform/program_locations.h"

namespace quenbrix {

SettingsDirectoryMaker::SettingsDirectoryMaker(std::string settingsFile, QObject* parent)
    : QObject(parent), m_settingsFile(std::move(settingsFile)) {}

bool SettingsDirectoryMaker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        CreateParentDirectories(m_settingsFile);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quenbrix

/*
 * Forwards a URL to Qt's desktop services and returns their result unchanged.
 */
#include "platform/desktop.h"

#include <QDesktopServices>

namespace quenbrix {

bool SystemDesktop::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace quenbrix

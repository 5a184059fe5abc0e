// Desktop: what the program asks of the user's desktop, behind one interface, so that the program opens
// files and folders in the programs the user chose and tests see what would have been opened.
#pragma once

#include <QUrl>

namespace quenbrix {

class Desktop {
public:
    virtual ~Desktop() = default;

    // Opens `url` (a local file or folder as a file URL) in the program the desktop has for it; false
    // when the desktop could not.
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// The program's Desktop: QDesktopServices.
class SystemDesktop final : public Desktop {
public:
    bool OpenUrl(const QUrl& url) override;
};

}  // namespace quenbrix

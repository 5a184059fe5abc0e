#include "platform/file_name_bytes.h"

#include <QByteArray>
#include <QUrl>
#include <vector>

namespace quenbrix {

QString ShownText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string NameFromFileUrl(const QUrl& url) {
    if (!url.isLocalFile()) {
        return {};
    }
    // Fully encoded, every byte of the path that is not plain ASCII is still a "%XX" of its own; the
    // decoded text would already have replaced those that are not UTF-8.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host();
    return (host.isEmpty() ? std::string() : "//" + host.toStdString()) + path.toStdString();
}

QUrl FileUrlOfName(std::string_view name) {
    const QByteArray path(name.data(), static_cast<qsizetype>(name.size()));
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

std::string KeepShownBytes(const std::string& chosen, std::string_view shown) {
    // Longest first: all of `shown`, then up to each of its "/" from the last.
    std::vector<std::size_t> ends{shown.size()};
    for (std::size_t slash = shown.rfind('/'); slash != std::string_view::npos;
         slash = slash == 0 ? std::string_view::npos : shown.rfind('/', slash - 1)) {
        if (slash + 1 < shown.size()) {
            ends.push_back(slash + 1);
        }
    }
    for (const std::size_t end : ends) {
        const std::string_view part = shown.substr(0, end);
        const std::string seen = ShownText(part).toStdString();
        if (chosen.starts_with(seen)) {
            return std::string(part) + chosen.substr(seen.size());
        }
    }
    return chosen;
}

}  // namespace quenbrix

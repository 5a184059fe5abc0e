#include "io/file_message.h"

#include <cstring>

namespace quenbrix {

std::string FileMessage(std::string_view text, std::string_view path, int error) {
    return FileMessage(text, path, ErrorText(error));
}

std::string FileMessage(std::string_view text, std::string_view path, std::string_view reason) {
    std::string message;
    message.reserve(text.size() + path.size() + reason.size() + 4);
    message.append(text).append(" ").append(path).append(": ").append(reason).append(".");
    return message;
}

std::string ErrorText(int error) {
    // strerror_r rather than strerror, whose buffer another thread may be using; the GNU form returns
    // its text, which need not be in the buffer.
    char buffer[128];
    return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace quenbrix

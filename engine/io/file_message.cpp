#include "io/file_message.h"

#include <cstring>

namespace quenbrix {

std::string FileMessage(std::string_view text, std::string_view path, int error) {
    std::string message;
    message.reserve(text.size() + path.size() + 40);
    message.append(text).append(" ").append(path).append(": ");
    // strerror_r rather than strerror, whose buffer another thread may be using; the GNU form returns
    // its text, which need not be in the buffer.
    char buffer[128];
    message.append(strerror_r(error, buffer, sizeof buffer)).append(".");
    return message;
}

}  // namespace quenbrix

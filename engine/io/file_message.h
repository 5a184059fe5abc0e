// The one form of a message about a file: what went wrong, which file, and what the system said.
#pragma once

#include <string>
#include <string_view>

namespace quenbrix {

// `text`, a space, `path`, ": ", the system's text for the errno value `error`, and a full stop:
// "Error: Output File already exists and could not be deleted. /out/x.bin: Is a directory."
std::string FileMessage(std::string_view text, std::string_view path, int error);

// The same with a reason of the program's own in place of the system's text.
std::string FileMessage(std::string_view text, std::string_view path, std::string_view reason);

// The system's text for the errno value `error` ("No space left on device").
std::string ErrorText(int error);

}  // namespace quenbrix

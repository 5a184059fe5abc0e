// Building yEnc and XX inputs for tests, and running the peer yEnc decoders (python3-sabyenc,
// python3-yenc) on them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenbrix::test {

struct YencOptions {
    // Characters after which a line is ended (an escape pair at the end may make it one longer).
    std::size_t lineLength = 128;
    std::string lineEnd = "\r\n";
    // Escape the characters the format leaves to the encoder: a TAB or space that begins or ends a
    // line, a "." that begins one. Without it, and without dot stuffing, a line that would begin with
    // ".." still has its first "." escaped, since a reader could not tell it from a doubled one.
    bool escapeOptional = false;
    // Double a "." that begins a line, as news transfer does.
    bool dotStuffing = false;
};

// The data lines of `bytes` alone, each ended by options.lineEnd.
std::string EncodeYencData(std::string_view bytes, const YencOptions& options = {});

// A whole file as one post: "=ybegin line= size= name=", the data, "=yend size= crc32=".
std::string EncodeYenc(std::string_view name, std::string_view bytes, const YencOptions& options = {});

// Part `number` of `total` of `file`, the bytes [from, to) (counted from 0): "=ybegin part= total= line=
// size= name=", "=ypart begin= end=" (counted from 1, end included), the data, "=yend size= part=
// pcrc32= crc32=" (crc32= the whole file's).
std::string EncodeYencPart(std::string_view name, std::string_view file, int number, int total,
                           std::size_t from, std::size_t to, const YencOptions& options = {});

// An XX member: "begin 644 NAME", lines of 45 bytes (count character "h"), a last shorter one, a line
// "+" (count 0) and "end", every line ended by `lineEnd`.
std::string EncodeXxMember(std::string_view name, std::string_view bytes, std::string_view lineEnd = "\n");

// One XX data line for at most 63 bytes, without a line end.
std::string EncodeXxLine(std::string_view bytes);

// Runs /usr/bin/python3 with `script`, which gets the path of a file holding `input` as sys.argv[1] and
// writes its answer to the path in sys.argv[2]; returns that answer. Throws when the script fails.
std::string RunPython(std::string_view script, std::string_view input);

}  // namespace quenbrix::test

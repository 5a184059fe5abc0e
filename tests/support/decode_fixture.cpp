/*
 * Puts the encoded input into a temporary directory, runs the decoder over it with the fixture's
 * test doubles and reads back the files it leaves.
 */
#include "decode_fixture.h"

#include <vector>

namespace quenbrix::test {

void DecodeFixture::Decode(const std::string& input, const std::optional<std::string>& outputDir) {
    WriteFile(dir / "in.uue", input);
    Run(dir / "in.uue", outputDir);
}

void DecodeFixture::Run(const std::string& fileName, const std::optional<std::string>& outputDir) {
    result = UUDecode(fileName, outputDir, DecodeEnv{view, clock, files}, options);
}

std::map<std::string, std::string> DecodeFixture::Outputs(const std::string& path) const {
    std::map<std::string, std::string> outputs;
    // Names are appended to it directly below, so a given path must end in a slash.
    const std::string where = path.empty() ? dir.path() : path;
    for (const std::string& name : ListDir(where)) {
        if (name != "in.uue") {
            outputs[name] = ReadFile(where + name);
        }
    }
    return outputs;
}

}  // namespace quenbrix::test

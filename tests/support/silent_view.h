// A view that takes every call of a run and does nothing with it (a save question is refused): for runs
// whose view nobody looks at, and as the base of a test's view that watches only a few calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run/decode_view.h"

namespace quenbrix::test {

class SilentView : public DecodeView {
public:
    void AppendStatusLine(std::string_view) override {}
    void SetStatusText(std::string_view) override {}
    void SetGaugeMaximum(std::int64_t) override {}
    std::int64_t GaugeMaximum() const override { return 0; }
    void SetGaugePosition(std::int64_t) override {}
    void SetElapsedTime(std::int64_t) override {}
    void SetRemainingTime(std::int64_t) override {}
    void SetBytesRead(std::int64_t) override {}
    std::optional<std::string> AskSaveName(std::string_view, std::string_view) override {
        return std::nullopt;
    }
    void ShowMessage(std::string_view) override {}
    void ShowNotice(std::string_view) override {}
    void MemberWritten(std::string_view, std::int64_t) override {}
    void ProcessMessages() override {}
    void RestoreIfMinimised() override {}
};

}  // namespace quenbrix::test

// Shared pieces of the fuzz targets: a check that stops the process with a readable reason (libFuzzer
// then keeps the input as a finding), and a reader that takes control bytes off the front of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition, ...)                                                               \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, __VA_ARGS__);                                                   \
            std::fprintf(stderr, "\n");                                                          \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

namespace quenbrix::fuzz {

// Control bytes first, then the rest as data. Missing control bytes read as 0, so every input is valid.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size)
        : m_rest(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t Byte() {
        if (m_rest.empty()) {
            return 0;
        }
        const auto b = static_cast<std::uint8_t>(m_rest.front());
        m_rest.remove_prefix(1);
        return b;
    }
    std::string_view Take(std::size_t count) {
        const std::string_view taken = m_rest.substr(0, count);
        m_rest.remove_prefix(taken.size());
        return taken;
    }
    std::string_view Rest() const { return m_rest; }

private:
    std::string_view m_rest;
};

}  // namespace quenbrix::fuzz

#include <optional>
#include <string>
#include <vector>

#include "run/decode_view.h"

namespace quenbrix::fuzz {

// A view for the file buffer alone: it keeps the messages and counts the message turns; a file buffer
// has no business with any other operation.
class CountingView final : public DecodeView {
public:
    std::vector<std::string> messages;
    int turns = 0;

    void AppendStatusLine(std::string_view) override { Unexpected("AppendStatusLine"); }
    void SetStatusText(std::string_view) override { Unexpected("SetStatusText"); }
    void SetGaugeMaximum(std::int64_t) override { Unexpected("SetGaugeMaximum"); }
    std::int64_t GaugeMaximum() const override { return 0; }
    void SetGaugePosition(std::int64_t) override { Unexpected("SetGaugePosition"); }
    void SetElapsedTime(std::int64_t) override { Unexpected("SetElapsedTime"); }
    void SetRemainingTime(std::int64_t) override { Unexpected("SetRemainingTime"); }
    void SetBytesRead(std::int64_t) override { Unexpected("SetBytesRead"); }
    std::optional<std::string> AskSaveName(std::string_view, std::string_view) override {
        Unexpected("AskSaveName");
        return std::nullopt;
    }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void ShowNotice(std::string_view) override { Unexpected("ShowNotice"); }
    void MemberWritten(std::string_view, std::int64_t) override { Unexpected("MemberWritten"); }
    void ProcessMessages() override { ++turns; }
    void RestoreIfMinimised() override { Unexpected("RestoreIfMinimised"); }

private:
    static void Unexpected(const char* what) { FUZZ_CHECK(false, "a file buffer called %s", what); }
};

}  // namespace quenbrix::fuzz

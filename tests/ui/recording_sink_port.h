#pragma once
// A sink command port for the PD controller page's tests: it keeps what the page sends, and the
// words a command should carry are written as the wire lays them out.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "link/ui/pd_controller_page.h"

namespace tq::testing {

class RecordingPort : public SinkCommandPort {
public:
    bool Connected = true;
    std::vector<LinkCommand> Sent;
    bool HasReaderThread() const override { return Connected; }
    void Send(const LinkCommand& command) override { Sent.push_back(command); }
    void SetEndTimeFromText(std::string_view) override {}
};

// A command with its 32-bit words in little-endian order.
inline LinkCommand Command(uint8_t code, std::initializer_list<uint32_t> words) {
    LinkCommand command{code, {}};
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i) command.Payload.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return command;
}

}  // namespace tq::testing

#pragma once
// A laptop and a USB-C to HDMI adapter as a CC-line interposer records them at 2.4 MHz: the contract
// (the laptop offers 5 V and 9 V, the adapter takes 5 V), then DisplayPort alternate mode over
// structured VDMs, every message answered by a GoodCRC. The adapter's first answer to Discover
// Modes collides and breaks off after its header; it sends it again. The two ports' transmitters
// differ in bit rate and in the skew of their half cells. The fixture captures/interposer-2m4.sr is
// this recording (tq740-interposer-recording writes it); the tests compare what is read from it with
// the messages sent.
#include <cstdint>
#include <vector>

#include "capture/bmc_encoder.h"
#include "tests/support/recording_writer.h"

namespace tq::testing {

inline constexpr uint64_t kInterposerRate = 2'400'000;

struct InterposerMessage {
    bool FromLaptop;
    EncodedMessage Message;
    int32_t IdleAfter;  // ticks
};

inline const std::vector<InterposerMessage> kInterposerMessages = {
    {true, {0, 0x21A1, {0x0A01912C, 0x0002D12C}}, 600},  // Source_Capabilities 5 V / 9 V 3 A
    {false, {0, 0x0081, {}}, 9000},
    {false, {0, 0x1082, {0x1301685A}}, 600},  // Request 5 V 0.9 A
    {true, {0, 0x01A1, {}}, 2500},
    {true, {0, 0x03A3, {}}, 600},  // Accept
    {false, {0, 0x0281, {}}, 280000},
    {true, {0, 0x05A6, {}}, 600},  // PS_RDY
    {false, {0, 0x0481, {}}, 30000},
    {true, {0, 0x17AF, {0xFF00A001}}, 600},  // Discover Identity
    {false, {0, 0x0681, {}}, 3000},
    {false, {0, 0x528F, {0xFF00A041, 0x2C001234, 0x00000000, 0x56780100, 0x11000008}}, 600},
    {true, {0, 0x03A1, {}}, 8000},
    {true, {0, 0x19AF, {0xFF00A002}}, 600},  // Discover SVIDs
    {false, {0, 0x0881, {}}, 3000},
    {false, {0, 0x248F, {0xFF00A042, 0xFF010000}}, 600},
    {true, {0, 0x05A1, {}}, 8000},
    {true, {0, 0x1BAF, {0xFF01A003}}, 600},  // Discover Modes (DisplayPort)
    {false, {0, 0x0A81, {}}, 3000},
    {false, {0, 0x268F, {0xFF01A043, 0x000C0045}}, 600},  // sent again after the collision
    {true, {0, 0x07A1, {}}, 8000},
    {true, {0, 0x1DAF, {0xFF01A104}}, 600},  // Enter Mode
    {false, {0, 0x0C81, {}}, 3000},
    {false, {0, 0x188F, {0xFF01A144}}, 600},
    {true, {0, 0x09A1, {}}, 8000},
    {true, {0, 0x2FAF, {0xFF01A110, 0x00000001}}, 600},  // DisplayPort Status Update
    {false, {0, 0x0E81, {}}, 3000},
    {false, {0, 0x2A8F, {0xFF01A150, 0x0000009A}}, 600},
    {true, {0, 0x0BA1, {}}, 8000},
    {true, {0, 0x21AF, {0xFF01A111, 0x00000406}}, 600},  // DisplayPort Configure
    {false, {0, 0x0081, {}}, 3000},
    {false, {0, 0x1C8F, {0xFF01A151}}, 600},
    {true, {0, 0x0DA1, {}}, 20000},
};
// The message whose first sending breaks off: it is sent as far as its header and two symbols of
// its first object, then the line is let go.
inline constexpr size_t kInterposerCollidedMessage = 18;
inline constexpr int kInterposerCollidedSymbols = 4 + 4 + 2;

inline constexpr BmcLine kInterposerLaptop{305'000.0, 2.0, 1.0, 0.0};
inline constexpr BmcLine kInterposerAdapter{318'000.0, -2.5, 1.5, 0.0};

inline CaptureBuilder InterposerTraffic() {
    CaptureBuilder builder(2024);
    builder.AddIdle(25000);
    for (size_t i = 0; i < kInterposerMessages.size(); ++i) {
        const InterposerMessage& m = kInterposerMessages[i];
        builder.SetLine(m.FromLaptop ? kInterposerLaptop : kInterposerAdapter);
        if (i == kInterposerCollidedMessage) {
            std::vector<uint8_t> symbols = CaptureBuilder::MessageSymbols(m.Message);
            symbols.resize(kInterposerCollidedSymbols);
            builder.AddSymbols(symbols);
            builder.AddIdle(1500);
        }
        builder.AddMessage(m.Message);
        builder.AddIdle(m.IdleAfter);
    }
    return builder;
}

// CC1 carries the traffic; CC2 (the adapter's VCONN side) stays at one level throughout.
inline SampledRecording InterposerRecording() {
    const std::vector<int32_t> edgeTimes = InterposerTraffic().EdgeTimes();
    return {kInterposerRate, edgeTimes.back(), {{"CC1", 0, EdgesOfCapture(edgeTimes)}, {"CC2", 1, {}}}};
}

// The metadata as the interposer's recording program writes it.
inline std::string InterposerMetadata() {
    return "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=2\n"
           "samplerate=2.4 MHz\ntotal analog=0\nprobe1=CC1\nprobe2=CC2\nunitsize=1\n";
}

inline bool WriteInterposerRecording(const std::filesystem::path& path) {
    const std::vector<uint8_t> samples = SampleBytes(InterposerRecording());
    return WriteZip(path, {{"version", "2"},
                           {"metadata", InterposerMetadata()},
                           {"logic-1-1", std::string(samples.begin(), samples.end())}});
}

}  // namespace tq::testing

#pragma once
// One negotiation as the BMC encoder writes it, for the tests and benchmarks: Source Capabilities
// with six objects, GoodCRC, Request, GoodCRC, Accept, GoodCRC, PS_RDY, GoodCRC.
#include <vector>

#include "capture/bmc_encoder.h"

namespace tq::testing {

inline const std::vector<EncodedMessage> kEncodedNegotiation = {
    {0, 0x61A1, {0x0A01912C, 0x0002D12C, 0x0003C12C, 0x0004B12C, 0x00064145, 0xC1A4213C}},
    {0, 0x0041, {}},
    {0, 0x1082, {0x5304B12C}},
    {0, 0x0241, {}},
    {0, 0x03A3, {}},
    {0, 0x0441, {}},
    {0, 0x05A6, {}},
    {0, 0x0641, {}},
};

}  // namespace tq::testing

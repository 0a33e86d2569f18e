#pragma once
// A USB cable that loses commands: the virtual instrument refuses every output report of every
// n-th command of one code, as a device refuses writes on a bad connection. Whole commands go, so
// the instrument's framing stays in step and simply never sees them.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tq::sim {

struct CableFaults {
    uint8_t Command = 0;    // the command code whose sends are lost
    uint32_t EveryNth = 0;  // 0: nothing is lost; n: the n-th, 2n-th, ... command of that code
};

class FlakyCable {
public:
    explicit FlakyCable(const CableFaults& faults) : Faults(faults) {}
    // One output report as the host writes it (report id first); true when it is refused.
    bool Refuses(std::span<const uint8_t> report);

private:
    CableFaults Faults;
    size_t ReportsLeft = 0;  // of the command under way
    bool Refusing = false;
    uint32_t Seen = 0;  // commands of the code so far
};

}  // namespace tq::sim

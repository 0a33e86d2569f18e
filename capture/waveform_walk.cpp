#include "capture/waveform_walk.h"

namespace tq {

bool EdgesAscend(std::span<const int32_t> edges) {
    if (edges.empty()) return true;
    if (edges[0] < 0) return false;
    // No early exit: the loop vectorises and a capture is 200,000 edges at most.
    bool descends = false;
    for (size_t i = 1; i < edges.size(); ++i) descends |= edges[i] < edges[i - 1];
    return !descends;
}

}  // namespace tq

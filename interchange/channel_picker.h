#pragma once
// Picks the channel of a recording that carries the CC line and cuts it into captures while the
// recording is read, keeping only what can still be chosen: memory stays about the same whatever
// the number of channels or the recording's length.
//
// A recording of one channel (or a reading that kept only the channel asked for) takes that
// channel. Otherwise a channel is judged by its first capture: the first channel, in recording
// order, whose first capture carries PD messages is taken. A channel whose first capture carries
// none is dropped at once, and every channel after a carrying one as soon as that one is known.
// A channel keeps at most kMaxChannelChanges changes: its reading stops there and the result says
// that only the start of the channel was opened.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interchange/logic_recording.h"
#include "interchange/recording_captures.h"

namespace tq {

struct PickedChannel {
    std::vector<RecordingPart> Parts;  // empty when no channel carries messages
    std::string Name;
    std::string Notice;  // when only the start of the channel was kept
};

class ChannelPicker {
public:
    // nameStem (UTF-8) goes before the channel's name in each capture's name; a channel keeps at
    // most maxChanges changes.
    explicit ChannelPicker(std::string nameStem, size_t maxChanges = kMaxChannelChanges);

    // Takes the changes of the block just read (see ChangesGrew); false once no channel needs more.
    bool Take(std::vector<LogicChannel>& channels);
    // At the recording's end (endTick, where the reading stopped): the channel taken and its parts.
    PickedChannel Finish(std::vector<LogicChannel>& channels, int64_t endTick);

private:
    enum class State { Undecided, Carries, Dropped };
    struct Candidate {
        State Judged = State::Undecided;
        std::vector<int64_t> Edges;  // changes not yet in a cut part
        std::optional<RecordingPartCutter> Cutter;
        size_t Kept = 0;        // changes taken in all
        bool CutShort = false;  // reached the most changes kept
        int64_t CutTick = 0;    // the first change not kept
    };

    void Begin(const std::vector<LogicChannel>& channels);
    void TakeChanges(Candidate& candidate, LogicChannel& channel);
    void Advance(Candidate& candidate, const LogicChannel& channel);
    void Judge(Candidate& candidate, const std::vector<RecordingPart>& parts);
    void Drop(Candidate& candidate, LogicChannel& channel);
    std::string CaptureName(const LogicChannel& channel) const;

    std::string nameStem_;
    size_t maxChanges_;
    bool single_ = false;
    std::vector<Candidate> candidates_;
};

}  // namespace tq

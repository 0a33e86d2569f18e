/*
 * Feeds each channel's new changes into a per-channel candidate, cuts them into captures as the
 * recording is read, and decides which channel to keep. Take runs after every block: it moves a
 * channel's changes into its candidate up to maxChanges_, advances that candidate's cutter, judges
 * it by its first cut part, and drops channels judged empty or lying after a carrier. Finish cuts
 * the remaining edges and returns the first channel still judged to carry messages.
 */
#include "interchange/channel_picker.h"

#include <cstdio>

#include "capture/capture_record.h"
#include "misc/text.h"

namespace tq {

namespace {

bool CarriesMessages(const RecordingPart& part) {
    return !BuildCaptureRecord(part.Capture).DecodeLists.Packets.empty();
}

std::string CutNotice(const std::string& channel, size_t kept, int64_t cutTick) {
    char seconds[32];
    // Ticks are 0.1 us, so dividing by 1e7 gives seconds: a cut at tick 25'000'000 prints as
    // "2.500".
    std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(cutTick) / 1e7);
    return "the channel \"" + channel + "\" changes more than " + std::to_string(kept) +
           " times; only its first " + seconds + " s are opened";
}

}  // namespace

ChannelPicker::ChannelPicker(std::string nameStem, size_t maxChanges)
    : nameStem_(std::move(nameStem)), maxChanges_(maxChanges) {}

void ChannelPicker::Begin(const std::vector<LogicChannel>& channels) {
    candidates_.resize(channels.size());
    single_ = channels.size() == 1;
    if (single_) candidates_[0].Judged = State::Carries;
}

void ChannelPicker::TakeChanges(Candidate& candidate, LogicChannel& channel) {
    std::vector<int64_t>& changes = channel.Changes;
    // room is how many changes the channel may still keep: with maxChanges_ 10 and 8 kept it is 2,
    // so of 5 new changes the third (changes[2]) becomes CutTick and only two are kept.
    const size_t room = maxChanges_ - candidate.Kept;
    if (changes.size() > room || channel.Overflowed) {
        candidate.CutShort = true;
        candidate.CutTick = changes.size() > room ? changes[room] : (changes.empty() ? 0 : changes.back());
        changes.resize(std::min(changes.size(), room));
        // Marking the channel Dropped tells the reader to stop collecting it, so no later block
        // adds changes past the cut.
        channel.Dropped = true;
    }
    candidate.Edges.insert(candidate.Edges.end(), changes.begin(), changes.end());
    candidate.Kept += changes.size();
    changes.clear();
}

void ChannelPicker::Advance(Candidate& candidate, const LogicChannel& channel) {
    // The cutter is made at the first change, when the channel's level at the start is known.
    if (!candidate.Cutter) {
        if (candidate.Edges.empty()) return;
        candidate.Cutter.emplace(channel);
    }
    candidate.Cutter->Advance(candidate.Edges);
    const size_t consumed = candidate.Cutter->Consumed();
    // Consumed edges are erased only once they make up at least half the buffer, so each erase
    // moves no more elements than it removes instead of shifting the tail on every block.
    if (consumed > 0 && consumed * 2 >= candidate.Edges.size()) {
        candidate.Edges.erase(candidate.Edges.begin(),
                              candidate.Edges.begin() + static_cast<std::ptrdiff_t>(consumed));
        candidate.Cutter->Forget(consumed);
    }
}

void ChannelPicker::Judge(Candidate& candidate, const std::vector<RecordingPart>& parts) {
    // Only the first cut part decides, and a verdict once given is never revised; a single channel
    // is already Carries from Begin.
    if (candidate.Judged != State::Undecided || parts.empty()) return;
    candidate.Judged = CarriesMessages(parts.front()) ? State::Carries : State::Dropped;
}

void ChannelPicker::Drop(Candidate& candidate, LogicChannel& channel) {
    candidate = Candidate{};
    candidate.Judged = State::Dropped;
    channel.Dropped = true;
    channel.Changes = {};
}

bool ChannelPicker::Take(std::vector<LogicChannel>& channels) {
    if (candidates_.empty()) Begin(channels);
    bool carrierFound = false;
    bool wanted = false;
    for (size_t k = 0; k < channels.size(); ++k) {
        Candidate& candidate = candidates_[k];
        // carrierFound means an earlier channel carries messages, so every later channel is
        // dropped as soon as that is known.
        if (candidate.Judged == State::Dropped || carrierFound) {
            if (!channels[k].Dropped) Drop(candidate, channels[k]);
            continue;
        }
        if (!channels[k].Dropped) TakeChanges(candidate, channels[k]);
        Advance(candidate, channels[k]);
        if (candidate.Cutter) Judge(candidate, candidate.Cutter->Parts());
        if (candidate.Judged == State::Dropped) {
            Drop(candidate, channels[k]);
            continue;
        }
        carrierFound = candidate.Judged == State::Carries;
        wanted = wanted || !channels[k].Dropped;
    }
    return wanted;
}

PickedChannel ChannelPicker::Finish(std::vector<LogicChannel>& channels, int64_t endTick) {
    if (candidates_.empty()) Begin(channels);
    for (size_t k = 0; k < channels.size(); ++k) {
        Candidate& candidate = candidates_[k];
        if (candidate.Judged == State::Dropped) continue;
        if (!channels[k].Dropped) TakeChanges(candidate, channels[k]);
        if (!candidate.Cutter) candidate.Cutter.emplace(channels[k]);
        std::vector<RecordingPart> parts = candidate.Cutter->Finish(
            candidate.Edges, candidate.CutShort ? candidate.CutTick : endTick, CaptureName(channels[k]));
        Judge(candidate, parts);
        if (candidate.Judged != State::Carries) {
            Drop(candidate, channels[k]);
            continue;
        }
        PickedChannel picked{std::move(parts), channels[k].Name, {}};
        if (candidate.CutShort) picked.Notice = CutNotice(channels[k].Name, maxChanges_, candidate.CutTick);
        return picked;
    }
    return {};
}

std::string ChannelPicker::CaptureName(const LogicChannel& channel) const {
    return Utf8ToGbk(nameStem_ + " " + channel.Name);
}

}  // namespace tq

#pragma once
// What every rule of the checker works on: the decoded capture, the facts of its packets, and the
// report the rules add their findings to.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "checker/check_report.h"
#include "checker/check_rules.h"
#include "checker/check_texts.h"
#include "checker/packet_facts.h"
#include "pd/decode_lists.h"

namespace tq {

struct TCheckContext {
    const std::vector<TPdPacket>& Packets;
    const std::vector<TPacketFacts>& Facts;
    const TCaptureAnalysis& Analysis;  // delivery, sessions and contracts, worked out once per capture
    std::span<const uint16_t> Vbus;    // mV, sample k at tick 10,000 * k
    int32_t EndTick = 0;               // the capture's duration
    int Language = CurrentLanguage;
    TCheckReport& Report;

    std::string Text(TCheckText id, std::initializer_list<std::string_view> args = {}) const {
        return CheckText(id, Language, args);
    }
    // A finding of the rule that gives this text, at a packet.
    void Add(TCheckSeverity severity, int packetIndex, TCheckText text,
             std::initializer_list<std::string_view> args = {}) const {
        const int32_t tick = packetIndex >= 0 ? Packets[static_cast<size_t>(packetIndex)].StartTick : 0;
        AddAt(severity, packetIndex, tick, text, args);
    }
    // A finding at a time of its own (a VBUS sample), tied to the packet it belongs to (or -1).
    void AddAt(TCheckSeverity severity, int packetIndex, int32_t tick, TCheckText text,
               std::initializer_list<std::string_view> args = {}, int damagedIndex = -1) const {
        Report.Findings.push_back(
            {severity, packetIndex, tick, std::string(RuleOfText(text).Id), Text(text, args), damagedIndex});
    }
    const std::string& Name(int index) const { return Packets[static_cast<size_t>(index)].TypeName; }
    const TPacketAnalysis& At(int index) const { return Analysis.Packets[static_cast<size_t>(index)]; }
};

// The rules, each group in a file of its own.
// CRC, GoodCRC, retries, MessageIDs, transmissions that cannot be read (symbols: the decoder's).
void CheckLinkLayer(const TCheckContext& c, const std::vector<TWaveSegment>& symbols,
                    const std::vector<TDamagedFrame>& damaged);

}  // namespace tq

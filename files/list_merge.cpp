/*
 * Gives each entry an identity that ignores its name, and merges three views of one list: the base
 * marks, this copy's entries and the file's current entries. Index maps each identity to its
 * positions in a list, and CountOf reads how many there are. MergeLists compares those counts to
 * decide how many of the file's occurrences this copy deleted, which of them take this copy's
 * name, and which of this copy's entries are new since the base.
 */
#include "files/list_merge.h"

#include <algorithm>
#include <span>
#include <unordered_map>

namespace tq {

namespace {

constexpr uint64_t kFnvOffset = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

// Each byte is xored in and then multiplied by the prime. The result can seed a further call, so
// EntryIdentity hashes the header and then continues over the raw bytes.
uint64_t Hash(uint64_t hash, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) hash = (hash ^ b) * kFnvPrime;
    return hash;
}

// The occurrences of each identity in a list, in list order.
using Occurrences = std::unordered_map<uint64_t, std::vector<size_t>>;

Occurrences Index(const std::vector<uint64_t>& identities) {
    Occurrences index;
    for (size_t i = 0; i < identities.size(); ++i) index[identities[i]].push_back(i);
    return index;
}

size_t CountOf(const Occurrences& index, uint64_t identity) {
    auto it = index.find(identity);
    return it == index.end() ? 0 : it->second.size();
}

}  // namespace

uint64_t EntryIdentity(const TStoredCapture& entry) {
    TStoredCaptureHeader header = entry.Header;
    // The name is zeroed so that renaming an entry keeps its identity.
    std::fill(std::begin(header.Name), std::end(header.Name), '\0');
    // RawLength is taken from the bytes actually held, not from the stored header, so two entries
    // with the same raw data get the same identity.
    header.RawLength = static_cast<int32_t>(entry.RawData.size());
    const auto headerBytes = HeaderBytes(header);
    return Hash(Hash(kFnvOffset, headerBytes), entry.RawData);
}

std::vector<ListMark> MarkList(const std::vector<TStoredCapture>& entries) {
    std::vector<ListMark> marks;
    marks.reserve(entries.size());
    for (const TStoredCapture& entry : entries)
        marks.push_back({EntryIdentity(entry), NameBytes(entry.Header)});
    return marks;
}

std::vector<TStoredCapture> MergeLists(const std::vector<ListMark>& base,
                                       const std::vector<TStoredCapture>& mine,
                                       std::vector<TStoredCapture> theirs) {
    std::vector<uint64_t> baseIds, mineIds, theirIds;
    for (const ListMark& mark : base) baseIds.push_back(mark.Identity);
    for (const TStoredCapture& entry : mine) mineIds.push_back(EntryIdentity(entry));
    for (const TStoredCapture& entry : theirs) theirIds.push_back(EntryIdentity(entry));
    const Occurrences baseIndex = Index(baseIds), mineIndex = Index(mineIds);

    std::vector<TStoredCapture> merged;
    merged.reserve(theirs.size() + mine.size());
    std::unordered_map<uint64_t, size_t> seen;  // occurrences of theirs met so far, per identity
    for (size_t i = 0; i < theirs.size(); ++i) {
        const uint64_t id = theirIds[i];
        const size_t inBase = CountOf(baseIndex, id), inMine = CountOf(mineIndex, id);
        // Example: the base holds X twice and this copy holds X once, so deletedHere is 1. If the
        // file holds X three times, the first is skipped and the other two are kept.
        const size_t deletedHere = inBase > inMine ? inBase - inMine : 0;
        const size_t occurrence = seen[id]++;
        if (occurrence < deletedHere) continue;  // this copy deleted it: the delete wins
        const size_t kept = occurrence - deletedHere;
        TStoredCapture entry = std::move(theirs[i]);
        // Only kept occurrences that exist in both the base and this copy are matched. The deleted
        // ones are taken to be the first base occurrences, which is why the base position is kept
        // plus deletedHere.
        if (kept < std::min(inBase, inMine)) {
            // The same entry in this copy: a name this copy changed wins over the file's.
            const std::string& was = base[baseIndex.at(id)[kept + deletedHere]].Name;
            const TStoredCapture& here = mine[mineIndex.at(id)[kept]];
            const std::string now = NameBytes(here.Header);
            // The name is copied only when this copy renamed the entry since the base, so a rename
            // made by the other copy survives when this copy left the name alone.
            if (now != was)
                std::copy(std::begin(here.Header.Name), std::end(here.Header.Name), entry.Header.Name);
        }
        merged.push_back(std::move(entry));
    }
    // What this copy added: occurrences beyond those the base knew.
    std::unordered_map<uint64_t, size_t> mineSeen;
    for (size_t i = 0; i < mine.size(); ++i) {
        const uint64_t id = mineIds[i];
        // Occurrences beyond the base count are this copy's additions. Example: the base holds X
        // once and this copy holds it twice, so the second X is appended after the file's entries.
        if (mineSeen[id]++ >= CountOf(baseIndex, id)) merged.push_back(mine[i]);
    }
    return merged;
}

}  // namespace tq

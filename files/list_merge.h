#pragma once
// Two copies of the program on one data folder change the same favourites file. Before a copy
// rewrites it, it reads the file again (under the folder's write lock) and merges: what the other
// copy did since this copy last read or wrote the file is kept, and so is what this copy did. An
// entry is known by its identity, everything of it but its name, so a rename is a change of an
// entry rather than a new one. A rename or a delete wins over the unchanged entry it changes;
// additions of both copies are kept.
#include <cstdint>
#include <string>
#include <vector>

#include "capture/stored_capture.h"

namespace tq {

// The entry's header without its name, and its raw bytes, hashed.
uint64_t EntryIdentity(const TStoredCapture& entry);

// What a list held when it last matched its file: each entry's identity and name (GBK bytes).
struct ListMark {
    uint64_t Identity = 0;
    std::string Name;
};
std::vector<ListMark> MarkList(const std::vector<TStoredCapture>& entries);

// The merged list: the file's entries (theirs) in the file's order, less the entries this copy
// deleted since `base`, with the names this copy gave since `base`; then the entries this copy
// added since `base`, in this copy's order. Entries that occur more than once are matched in order.
std::vector<TStoredCapture> MergeLists(const std::vector<ListMark>& base,
                                       const std::vector<TStoredCapture>& mine,
                                       std::vector<TStoredCapture> theirs);

}  // namespace tq

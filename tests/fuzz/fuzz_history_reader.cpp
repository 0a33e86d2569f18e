// The History.Dat / Lib.Dat reader on arbitrary bytes; the entries it keeps must be whole and come
// back unchanged from the bytes a save writes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "files/capture_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<tq::TStoredCapture> entries = tq::ParseCaptureList(std::span(data, size));
    tq::CaptureList list;
    for (const tq::TStoredCapture& entry : entries) {
        if (entry.Header.RawLength < 0 || entry.Header.RawLength > tq::kMaxRawLength ||
            entry.RawData.size() != static_cast<size_t>(entry.Header.RawLength)) {
            std::abort();
        }
        (void)tq::HistoryEntryText(list.Count(), entry.Header);
        (void)tq::FavouriteEntryText(list.Count(), entry.Header);
        list.Add(entry);
    }
    std::vector<tq::TStoredCapture> again = tq::ParseCaptureList(tq::CaptureListBytes(list));
    if (again.size() != entries.size()) std::abort();
    for (size_t i = 0; i < again.size(); ++i) {
        if (again[i].RawData != entries[i].RawData ||
            std::memcmp(&again[i].Header, &entries[i].Header, tq::kHeaderSize) != 0) {
            std::abort();
        }
    }
    return 0;
}

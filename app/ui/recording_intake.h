#pragma once
// The window side of other analysers' recordings and of the message exports: a recording opened
// into the capture slots, and the shown capture's messages saved as CSV, JSON or pcapng.
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "capture/stored_capture.h"

class QWidget;

namespace tq {

struct TCaptureRecord;

// Opens a .sr or .vcd recording and stores its captures in order through store, as if they had
// arrived. Says what went wrong, or how many captures there were when more than the ten slots (in
// a box, or added to *told when it is given). Returns the number of captures stored.
int OpenRecordingIntoSlots(QWidget* window, const std::filesystem::path& path,
                           const std::function<bool(const TStoredCapture&)>& store,
                           std::vector<std::string>* told = nullptr);

// Asks for a file name and writes the record's messages as CSV (json false) or JSON.
void ExportMessages(QWidget* window, const TCaptureRecord& record, bool json);

// Asks for a file name and writes the records' messages as one pcapng file; labels: one per record (the
// slot it is shown in), named in the file's interfaces; or none.
void ExportPcapng(QWidget* window, std::span<const TCaptureRecord* const> records,
                  std::span<const std::string> labels = {});
// The same for stored captures (a whole history): the name is asked first, then the captures are
// decoded and written one at a time, in bounded memory, with a progress window that can cancel.
void ExportPcapng(QWidget* window, std::span<const TStoredCapture> captures);

}  // namespace tq

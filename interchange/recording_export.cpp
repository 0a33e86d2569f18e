#include "interchange/recording_export.h"

#include "capture/capture_record.h"
#include "interchange/sigrok_writer.h"
#include "interchange/vcd_writer.h"
#include "misc/text.h"

namespace tq {

int64_t RecordingTicks(const TCaptureRecord& record) {
    // A damaged capture whose last edge time is not after its start records nothing (a negative
    // length would ask for more samples than there is memory).
    return record.EdgeCount() > 1 && record.Duration() > 0 ? int64_t{record.Duration()} + kRecordingTailTicks
                                                           : 0;
}

std::string RecordingFileBytes(const std::filesystem::path& path, const TCaptureRecord& record) {
    if (EqualsNoCase(path.extension().string(), ".vcd")) return CaptureVcd(record);
    return CaptureSigrokSession(record);
}

}  // namespace tq

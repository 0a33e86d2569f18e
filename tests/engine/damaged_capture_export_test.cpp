// A damaged capture (edge times that go back, or a last edge not after the start) written as a
// recording: the writers make a file and never ask for a negative number of samples (found by the
// writers' fuzz target: a .sr export ended the program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "interchange/recording_export.h"

namespace tq {
namespace {

TEST(DamagedCaptureExport, EdgeTimesThatGoBackAreWrittenWithoutEndingTheProgram) {
    const std::vector<std::vector<int32_t>> cases = {
        {0, -10},               // the whole capture ends before it starts
        {0, 10, 5, 20},         // one edge goes back
        {0, 100, -2000000000},  // the sum of the intervals ran past the largest time
        {0, 0, 0},
    };
    for (const std::vector<int32_t>& edges : cases) {
        SCOPED_TRACE(std::to_string(edges.back()));
        TCaptureRecord record;
        record.EdgeTimes = edges;
        record.VbusSamples = {5000};
        for (const char* name : {"x.sr", "x.vcd"})
            EXPECT_FALSE(RecordingFileBytes(name, record).empty()) << name;
    }
}

}  // namespace
}  // namespace tq

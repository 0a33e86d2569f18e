#pragma once
// The hand-off of the instrument's sample arrays to the companion program "TQ-750". The companion
// marks itself as the program marks itself: it holds the lock file "TQ-750.lock" and listens on the
// local socket "TQ-750", both in the user's runtime folder. A message is the byte count (u32,
// little-endian, 4 x n) and the n deviations as little-endian int32; the companion answers one
// byte, non-zero meaning accepted.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tq {

inline constexpr const char* kCompanionName = "TQ-750";
// Longest array a message may carry: a reply block's 65536 bytes of 16-bit samples.
inline constexpr uint32_t kMaxCompanionSamples = 32768;
inline constexpr int kCompanionAnswerTimeoutMs = 2000;

// d[i] = s[i] - m, m the mean of the samples (integer division); empty for no samples.
std::vector<int32_t> SampleDeviations(std::span<const uint16_t> samples);

std::vector<uint8_t> EncodeCompanionMessage(std::span<const int32_t> deviations);
struct CompanionMessage {
    enum class Status { Incomplete, Complete, Invalid } Result = Status::Incomplete;
    std::vector<int32_t> Deviations;
};
// Reads the bytes received so far; Invalid when the count is not a multiple of 4 or too large.
CompanionMessage DecodeCompanionMessage(std::span<const uint8_t> received);

enum class CompanionResult { NotRunning, Accepted, Refused };
// The memo line for a result: "TQ-750没有运行.", "发送成功！" or "发送失败，可能没有连接TQ-750！".
std::string CompanionMemoLine(CompanionResult result);

// Probes for the companion and hands it the deviations; waits for its answer at most timeoutMs.
// No answer, a closed connection or a zero byte count as refused.
CompanionResult HandOffToCompanion(const std::filesystem::path& runtimeFolder,
                                   std::span<const int32_t> deviations,
                                   int timeoutMs = kCompanionAnswerTimeoutMs);

// The companion's side, for the command-line stand-in and the tests: holds the lock and listens.
class CompanionListener {
public:
    // Takes the lock and listens; nothing (with the reason) when another companion runs or the
    // socket cannot be made.
    static std::unique_ptr<CompanionListener> Start(const std::filesystem::path& runtimeFolder,
                                                    std::string& error);
    ~CompanionListener();
    CompanionListener(const CompanionListener&) = delete;
    CompanionListener& operator=(const CompanionListener&) = delete;

    // Accepts one connection (waiting at most timeoutMs; -1 waits for ever), reads its message and
    // answers with accept(deviations) (an invalid message is refused). False when no connection came.
    bool ServeOne(const std::function<bool(const std::vector<int32_t>&)>& accept, int timeoutMs = -1);

private:
    CompanionListener(int lockFd, int socketFd, std::filesystem::path socketPath);
    int lockFd_;
    int socketFd_;
    std::filesystem::path socketPath_;
};

}  // namespace tq

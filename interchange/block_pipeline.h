#pragma once
// Hands fixed-size byte blocks from a reading thread to the thread that scans them, so inflating a
// session's chunks and looking through their samples overlap instead of adding up. A few blocks
// circulate between the two sides; neither side allocates once the pipeline is built.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tq {

class BlockPipeline {
public:
    struct Filled {
        uint8_t* Data = nullptr;
        size_t Length = 0;
        size_t Part = 0;       // which part of the input (a chunk) the bytes belong to
        bool PartEnd = false;  // marks the end of a part; carries no bytes
    };

    BlockPipeline(size_t blockCount, size_t blockSize);
    size_t BlockSize() const { return blockSize_; }

    // Reading side. TakeEmpty waits for a free block; nullptr once the scanning side has stopped.
    uint8_t* TakeEmpty();
    void PutFilled(const Filled& filled);
    // No more blocks; problem says why the reading stopped early (empty when it read everything).
    void Finish(std::string problem);

    // Scanning side. TakeFilled waits for the next block; nothing once the reading side has
    // finished and every block was taken.
    std::optional<Filled> TakeFilled();
    void GiveBack(uint8_t* data);
    // The scanning side gives up: the reading side's next TakeEmpty returns nullptr.
    void Stop();
    // Why the reading side stopped early; valid after TakeFilled returned nothing.
    std::string Problem();

private:
    size_t blockSize_;
    std::vector<std::vector<uint8_t>> storage_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint8_t*> empty_;
    std::deque<Filled> filled_;
    bool finished_ = false;
    bool stopped_ = false;
    std::string problem_;
};

}  // namespace tq

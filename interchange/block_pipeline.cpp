/*
 * Circulates a fixed set of blocks between a reading and a scanning thread under one mutex: block
 * pointers pass through empty_, Filled records through the FIFO filled_, and Finish and Stop end
 * each side's waiting. Both sides wait on the one condition variable for different conditions, so
 * every change notifies all waiters.
 */
#include "interchange/block_pipeline.h"

namespace tq {

BlockPipeline::BlockPipeline(size_t blockCount, size_t blockSize) : blockSize_(blockSize) {
    // The outer vector is sized once here and never again, so the block pointers kept in empty_
    // stay valid.
    storage_.resize(blockCount);
    for (std::vector<uint8_t>& block : storage_) {
        block.resize(blockSize);
        empty_.push_back(block.data());
    }
}

uint8_t* BlockPipeline::TakeEmpty() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopped_ || !empty_.empty(); });
    if (stopped_) return nullptr;
    uint8_t* block = empty_.back();
    empty_.pop_back();
    return block;
}

void BlockPipeline::PutFilled(const Filled& filled) {
    {
        std::lock_guard lock(mutex_);
        filled_.push_back(filled);
    }
    changed_.notify_all();
}

void BlockPipeline::Finish(std::string problem) {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
        problem_ = std::move(problem);
    }
    changed_.notify_all();
}

std::optional<BlockPipeline::Filled> BlockPipeline::TakeFilled() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return finished_ || !filled_.empty(); });
    // Queued blocks are still handed out after Finish; nothing is returned only once the queue has
    // drained.
    if (filled_.empty()) return std::nullopt;
    Filled next = filled_.front();
    filled_.pop_front();
    return next;
}

void BlockPipeline::GiveBack(uint8_t* data) {
    if (data == nullptr) return;
    {
        std::lock_guard lock(mutex_);
        empty_.push_back(data);
    }
    changed_.notify_all();
}

void BlockPipeline::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

std::string BlockPipeline::Problem() {
    std::lock_guard lock(mutex_);
    return problem_;
}

}  // namespace tq

#pragma once
// Reading a file in one go: one allocation and as few reads as the system allows, no per-record
// small reads. The readers of capture files, history and favourites parse the bytes in memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace tq {

class FileContent {
public:
    FileContent() = default;
    FileContent(std::unique_ptr<uint8_t[]> data, size_t size) : data_(std::move(data)), size_(size) {}
    std::span<const uint8_t> Bytes() const { return {data_.get(), size_}; }
    size_t Size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

// The file's content, or nothing when it cannot be opened or read (a folder, no permission, an
// I/O error). At most maxBytes are read; the rest of a longer file is left unread.
std::optional<FileContent> ReadWholeFile(const std::filesystem::path& path,
                                         size_t maxBytes = static_cast<size_t>(1) << 31);

}  // namespace tq

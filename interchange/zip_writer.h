#pragma once
// A zip archive built in memory, each member deflated whole (libdeflate: a member is compressed in
// one call, faster than a stream) or stored when deflating does not make it smaller.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct libdeflate_compressor;

namespace tq {

class ZipWriter {
public:
    // level: 1 (fastest) to 12 (smallest).
    explicit ZipWriter(int level = 1);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Members carry this date and time (local, as zip keeps it); 1980-01-01 00:00 unless set.
    void SetTime(int year, int month, int day, int hour, int minute, int second);
    void Add(std::string_view name, std::span<const uint8_t> content);
    void Add(std::string_view name, std::string_view content);
    // A member of samples that hold their value for long runs (RunDeflate; unit 1 or 4 bytes).
    void AddRuns(std::string_view name, std::span<const uint8_t> content, size_t unit);
    // The archive: the members, their central directory and its end record.
    std::string Finish();

private:
    void AddMember(std::string_view name, std::span<const uint8_t> content,
                   std::span<const uint8_t> deflated);

    struct Entry {
        std::string Name;
        uint32_t Crc = 0;
        uint32_t CompressedSize = 0;
        uint32_t Size = 0;
        uint16_t Method = 0;
        uint32_t Offset = 0;
    };
    void PutSharedFields(const Entry& entry);

    libdeflate_compressor* compressor_ = nullptr;
    uint16_t dosTime_ = 0;
    uint16_t dosDate_ = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
    std::string out_;
    std::vector<Entry> entries_;
    std::vector<uint8_t> deflated_;
};

}  // namespace tq

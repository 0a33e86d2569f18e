/*
 * Builds a zip archive in one string. Each Add writes a local header and the member's bytes to
 * out_ straight away and keeps an Entry with its offset, CRC and sizes. Add deflates with the
 * libdeflate compressor into the reused deflated_ buffer, while AddRuns takes RunDeflate's output,
 * and AddMember then picks deflated or stored bytes. Finish appends a central directory record per
 * Entry and the end record, then hands the string over. PutSharedFields writes the fields both
 * records share, and SetTime's values go into each header written after the call.
 */
#include "interchange/zip_writer.h"

#include <libdeflate.h>

#include <algorithm>

#include "interchange/run_deflate.h"

namespace tq {

namespace {

// Signatures of the local header, central directory record and end-of-central-directory record, as
// the zip format defines them.
constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kEndOfCentral = 0x06054B50;
constexpr uint16_t kVersionNeeded = 20;  // deflate
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
// General-purpose flag bit 11: names are stored as UTF-8.
constexpr uint16_t kUtf8Names = 1 << 11;

// Zip fields are little-endian, so the low byte goes first: 0x0102 appends 0x02, then 0x01.
void Put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

// A level outside 1..12 is clamped, so 0 becomes 1 and 20 becomes 12. If allocation returns null,
// Add stores every member.
ZipWriter::ZipWriter(int level) : compressor_(libdeflate_alloc_compressor(std::clamp(level, 1, 12))) {}

ZipWriter::~ZipWriter() {
    if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
}

// Any field out of range leaves the previous date and time as they were. Years 1980..2107 are what
// the 7-bit year field holds.
void ZipWriter::SetTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 59) {
        return;
    }
    // DOS date: years since 1980 in bits 9-15, month in 5-8, day in 0-4. For example, year 2024,
    // month 3, day 15 gives (44<<9)|(3<<5)|15 = 22639.
    dosDate_ = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    // DOS time counts seconds in 2-second steps, so 59 is stored as 29 and reads back as 58.
    dosTime_ = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

void ZipWriter::Add(std::string_view name, std::string_view content) {
    Add(name, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
}

void ZipWriter::Add(std::string_view name, std::span<const uint8_t> content) {
    size_t deflatedSize = 0;
    if (compressor_ != nullptr && !content.empty()) {
        // Grows the shared buffer to libdeflate's worst-case output size for this input, so the
        // compressed data fits.
        deflated_.resize(libdeflate_deflate_compress_bound(compressor_, content.size()));
        // libdeflate returns 0 when the output does not fit, and AddMember then stores the member.
        deflatedSize = libdeflate_deflate_compress(compressor_, content.data(), content.size(),
                                                   deflated_.data(), deflated_.size());
    }
    // With no compressor or empty content, the deflated span is empty, so the member is stored.
    AddMember(name, content, std::span<const uint8_t>(deflated_.data(), deflatedSize));
}

void ZipWriter::AddRuns(std::string_view name, std::span<const uint8_t> content, size_t unit) {
    // RunDeflate's output replaces the buffer's contents; the unit is passed through unchanged.
    deflated_ = RunDeflate(content, unit);
    AddMember(name, content, deflated_);
}

void ZipWriter::AddMember(std::string_view name, std::span<const uint8_t> content,
                          std::span<const uint8_t> deflated) {
    Entry entry;
    entry.Name = std::string(name);
    entry.Size = static_cast<uint32_t>(content.size());
    // CRC-32 of the uncompressed bytes, seeded with 0 for a fresh checksum.
    entry.Crc = static_cast<uint32_t>(libdeflate_crc32(0, content.data(), content.size()));
    // Where this local header starts; the central record points back here.
    entry.Offset = static_cast<uint32_t>(out_.size());
    const size_t deflatedSize = deflated.size();
    // Deflated only when it saves bytes. 100 bytes that deflate to 100 or more, or to 0, are
    // stored as they are, with method 0.
    const bool deflate = deflatedSize > 0 && deflatedSize < content.size();
    entry.Method = deflate ? kDeflated : kStored;
    entry.CompressedSize = static_cast<uint32_t>(deflate ? deflatedSize : content.size());

    Put32(out_, kLocalHeader);
    Put16(out_, kVersionNeeded);
    PutSharedFields(entry);
    Put16(out_, 0);  // no extra field
    out_ += entry.Name;
    if (deflate) {
        out_.append(reinterpret_cast<const char*>(deflated.data()), deflatedSize);
    } else {
        out_.append(reinterpret_cast<const char*>(content.data()), content.size());
    }
    entries_.push_back(std::move(entry));
}

// The fields the local header and the central directory's record of an entry have in common, from
// the flags to the name's length.
void ZipWriter::PutSharedFields(const Entry& entry) {
    Put16(out_, kUtf8Names);
    Put16(out_, entry.Method);
    Put16(out_, dosTime_);
    Put16(out_, dosDate_);
    Put32(out_, entry.Crc);
    Put32(out_, entry.CompressedSize);
    Put32(out_, entry.Size);
    Put16(out_, static_cast<uint16_t>(entry.Name.size()));
}

std::string ZipWriter::Finish() {
    // The central directory starts right after the last member's data, and the end record needs
    // this offset.
    const auto directoryStart = static_cast<uint32_t>(out_.size());
    for (const Entry& entry : entries_) {
        Put32(out_, kCentralHeader);
        Put16(out_, kVersionNeeded);  // made by: MS-DOS attributes, version 2.0
        Put16(out_, kVersionNeeded);
        PutSharedFields(entry);
        Put16(out_, 0);  // extra field
        Put16(out_, 0);  // comment
        Put16(out_, 0);  // disk
        Put16(out_, 0);  // internal attributes
        Put32(out_, 0);  // external attributes
        Put32(out_, entry.Offset);
        out_ += entry.Name;
    }
    const auto directorySize = static_cast<uint32_t>(out_.size() - directoryStart);
    Put32(out_, kEndOfCentral);
    // Disk numbers 0: a single-disk archive.
    Put16(out_, 0);
    Put16(out_, 0);
    // Entries on this disk and in total, which are the same for one disk.
    Put16(out_, static_cast<uint16_t>(entries_.size()));
    Put16(out_, static_cast<uint16_t>(entries_.size()));
    Put32(out_, directorySize);
    Put32(out_, directoryStart);
    Put16(out_, 0);  // no comment
    // Entries are cleared and the string leaves by move, so neither is written again by this
    // writer.
    entries_.clear();
    return std::move(out_);
}

}  // namespace tq

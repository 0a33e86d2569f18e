#pragma once
// Capture files: the binary form (.pdw: the signature, the 312-byte header, the raw bytes) and the
// choice between it and the text form when a file is opened. Reading never touches the capture
// slots: the window hands a successful result to StoreCapture.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "capture/stored_capture.h"
#include "misc/tri_text.h"

namespace tq {

inline constexpr std::array<uint8_t, 5> PdwMagic = {0x50, 0x44, 0x57, 0x01, 0x00};  // "PDW" 01 00

// Texts shown to the user; the same in every language.
inline constexpr TriText kNotValidFileMessage = {"不是有效的文件", "不是有效的檔案", "Not a valid file"};
inline constexpr const char* kFileErrorPrefix = "File Error:";
// A .pdw file cut short: the raw bytes read and the header's count.
inline constexpr TriText kShortenedFileText = {
    "文件在原始数据中途结束: 只读到 {} / {} 字节, 显示的是读到的部分",
    "檔案在原始資料中途結束: 只讀到 {} / {} 位元組, 顯示的是讀到的部分",
    "The file ends inside its raw data: {} of {} raw bytes read; what "
    "is shown is the part that was read"};
inline constexpr const char* kSaveFailMessage = "Save to disk fail.";

enum class CaptureReadStatus {
    Ok,
    Missing,     // empty path or no such file: nothing happens
    NotCapture,  // binary file without the signature: nothing happens, no message
    NotValid,    // text file whose first line is not "N=PDW": kNotValidFileMessage
    ReadError,   // the file could not be read or holds a damaged record: kFileErrorPrefix + path
};

struct CaptureReadResult {
    CaptureReadStatus Status = CaptureReadStatus::Missing;
    TStoredCapture Capture;  // meaningful when Status is Ok; Header.RawLength == RawData.size()
    // A binary file held fewer raw bytes than its header's RawLength; RawLength was shortened to
    // the bytes present.
    bool Shortened = false;
    std::string Message;  // what the window shows; empty when nothing is shown
    // Why the file was not taken, for the command-line tool (NotCapture, ReadError): "not a regular
    // file", "line 3: \"T=1..5\" is not a number", ...; empty when nothing more is known.
    std::string Reason;
    int32_t StoredRawLength = 0;  // the header's RawLength as the file gave it (clamped to 400,000)

    bool Ok() const { return Status == CaptureReadStatus::Ok; }
};

// The text the program shows for a status (empty for Ok, Missing and NotCapture).
std::string CaptureReadMessage(CaptureReadStatus status, const std::filesystem::path& path);

// What the window says after opening a file: for one it could not take, the status's message with the
// file and what is wrong with it (also for a binary file without the signature, which would otherwise
// open silently as nothing); for one that ends inside its raw data, how much of it was read (the
// capture shows that part). Empty when there is nothing to say.
std::string CaptureOpenNotice(const std::filesystem::path& path, const CaptureReadResult& read,
                              int language = CurrentLanguage);

// True when the file is read as text: its extension, upper-cased, is ".TXT".
bool IsTextCapturePath(const std::filesystem::path& path);

// Reads a capture file as "打开" does: nothing for an empty or missing path; the text form for a
// .txt name, else the binary form. Message is filled with the path.
CaptureReadResult ReadCaptureFile(const std::filesystem::path& path);

// The binary form from bytes in memory (a whole .pdw file). A stored RawLength above 400,000 is
// clamped; raw bytes missing at the end shorten RawLength (Shortened is set); a negative stored
// RawLength is a damaged file (ReadError). Message is left empty.
CaptureReadResult ParsePdwBytes(std::span<const uint8_t> file);

// The bytes of a .pdw file for a capture (RawLength raw bytes; at most 400,000 are written).
std::vector<uint8_t> PdwFileBytes(const TStoredCaptureHeader& header, std::span<const uint8_t> rawData);

// Writes the capture as a .pdw file, replacing an existing one only once the new one is complete.
// Returns false on any error; the window then shows kSaveFailMessage.
bool SaveCaptureFile(const std::filesystem::path& path, const TStoredCaptureHeader& header,
                     std::span<const uint8_t> rawData);
inline bool SaveCaptureFile(const std::filesystem::path& path, const TStoredCapture& capture) {
    return SaveCaptureFile(path, capture.Header, capture.RawData);
}

}  // namespace tq

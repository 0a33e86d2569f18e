/*
 * Reads and writes capture files. ReadCaptureFile picks a parser by extension: text goes to
 * ParseCaptureText, anything else to ParsePdwBytes, which checks the signature, decodes the header
 * and takes the raw bytes that are present. Both paths give a CaptureReadResult. Its Status picks
 * the short message (CaptureReadMessage) or the fuller notice shown after opening
 * (CaptureOpenNotice). Saving runs the other way: PdwFileBytes lays out signature, header and raw
 * bytes, and SaveCaptureFile hands them to WriteFileAtomically.
 */
#include "files/capture_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/atomic_file.h"
#include "files/text_capture.h"
#include "files/whole_file.h"

namespace tq {

namespace {

// The header starts right after the 5-byte signature and the raw data right after the header, so
// with the 312-byte header the raw bytes begin at byte 317.
constexpr size_t kPdwHeaderOffset = PdwMagic.size();
constexpr size_t kPdwRawOffset = kPdwHeaderOffset + kHeaderSize;
// A text capture of 400,000 raw bytes with generous lines stays far below this.
constexpr size_t kMaxTextFileBytes = static_cast<size_t>(256) << 20;

// Only Status and Reason are set; Capture stays empty, so the result never counts as Ok unless Ok
// is passed.
CaptureReadResult Failed(CaptureReadStatus status, std::string reason = {}) {
    CaptureReadResult result;
    result.Status = status;
    result.Reason = std::move(reason);
    return result;
}

// Why a file that exists could not be read whole.
std::string UnreadableReason(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "a folder, not a file";
    if (!S_ISREG(info.st_mode)) return "not a regular file (a FIFO, a device or a socket is not read)";
    // The open is repeated only to report its errno, e.g. a permission error; when it succeeds,
    // the failure lay in reading itself.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "reading failed";
}

}  // namespace

// Only NotValid and ReadError produce a text; Ok, Missing and NotCapture return empty, so the
// window shows nothing for them.
std::string CaptureReadMessage(CaptureReadStatus status, const std::filesystem::path& path) {
    switch (status) {
        case CaptureReadStatus::NotValid:
            return Pick(kNotValidFileMessage);
        case CaptureReadStatus::ReadError:
            return kFileErrorPrefix + path.string();
        default:
            return {};
    }
}

std::string CaptureOpenNotice(const std::filesystem::path& path, const CaptureReadResult& read,
                              int language) {
    const std::string file = path.string();
    // The reason goes on its own line under the file name and adds nothing when empty.
    const std::string why = read.Reason.empty() ? "" : "\n" + read.Reason;
    switch (read.Status) {
        // An Ok result speaks only when the file was cut short: a header claiming 1000 raw bytes
        // with 600 present fills "600" and "1000" into the shortened text.
        case CaptureReadStatus::Ok: {
            if (!read.Shortened) return {};
            const std::string got = std::to_string(read.Capture.Header.RawLength);
            const std::string all = std::to_string(read.StoredRawLength);
            return file + "\n" + PickFilled(kShortenedFileText, {got, all}, language);
        }
        // Unlike CaptureReadMessage, NotCapture also gets the not-valid text here, so a binary
        // file without the signature is reported rather than opening as nothing.
        case CaptureReadStatus::NotValid:
        case CaptureReadStatus::NotCapture:
            return Pick(kNotValidFileMessage, language) + "\n" + file + why;
        case CaptureReadStatus::ReadError:
            return kFileErrorPrefix + file + why;
        case CaptureReadStatus::Missing:
            return {};
    }
    return {};
}

// Upper-casing makes the test case-blind: "a.Txt" is text, while "a.txt.bak" is not, since its
// extension is ".bak".
bool IsTextCapturePath(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension == ".TXT";
}

CaptureReadResult ParsePdwBytes(std::span<const uint8_t> file) {
    // A file too short to hold the signature cannot be read as anything.
    if (file.size() < PdwMagic.size())
        return Failed(CaptureReadStatus::ReadError, "shorter than the 5-byte PDW signature");
    if (!std::equal(PdwMagic.begin(), PdwMagic.end(), file.begin()))
        return Failed(CaptureReadStatus::NotCapture, "no PDW signature");
    // The signature is present but the header is incomplete, so this is a damaged file
    // (ReadError), not a foreign one (NotCapture).
    if (file.size() < kPdwRawOffset)
        return Failed(CaptureReadStatus::ReadError, "the file ends inside its 312-byte header");

    CaptureReadResult result;
    TStoredCaptureHeader& header = result.Capture.Header;
    header = HeaderFromBytes(file.subspan(kPdwHeaderOffset, kHeaderSize));
    if (header.RawLength < 0) return Failed(CaptureReadStatus::ReadError, "a negative raw data length");
    // Example: a stored RawLength of 500,000 gives wanted 400,000. A file of 317 + 1000 bytes
    // gives present 1000, Shortened true and StoredRawLength 400,000. The clamp alone never sets
    // Shortened.
    size_t wanted = std::min<size_t>(static_cast<size_t>(header.RawLength), kMaxRawLength);
    size_t present = std::min(wanted, file.size() - kPdwRawOffset);
    result.Shortened = present < wanted;
    result.StoredRawLength = static_cast<int32_t>(wanted);
    result.Capture.RawData.assign(file.begin() + kPdwRawOffset, file.begin() + kPdwRawOffset + present);
    // RawLength becomes the count of bytes kept, so an Ok result always has Header.RawLength equal
    // to RawData.size().
    header.RawLength = static_cast<int32_t>(present);
    result.Status = CaptureReadStatus::Ok;
    return result;
}

CaptureReadResult ReadCaptureFile(const std::filesystem::path& path) {
    std::error_code error;
    // With the error_code form, a failure while checking counts as missing instead of throwing.
    if (path.empty() || !std::filesystem::exists(path, error)) return Failed(CaptureReadStatus::Missing);

    bool text = IsTextCapturePath(path);
    // A binary file is never read past its largest possible size. A text file is read whole or not
    // at all: one byte more than the limit tells a longer file, whose part would decode as less.
    std::optional<FileContent> content =
        text && std::filesystem::file_size(path, error) > kMaxTextFileBytes
            ? std::nullopt
            : ReadWholeFile(path, text ? kMaxTextFileBytes + 1 : kPdwRawOffset + kMaxRawLength);
    // When file_size fails it returns the all-ones value, which exceeds the limit, so an
    // unmeasurable text file also ends as ReadError.
    CaptureReadResult result;
    if (!content) {
        result = Failed(CaptureReadStatus::ReadError, UnreadableReason(path));
    } else if (text && content->Size() > kMaxTextFileBytes) {
        result = Failed(CaptureReadStatus::ReadError, "a text capture larger than 256 MB");
    } else if (text) {
        const auto bytes = content->Bytes();
        result =
            ParseCaptureText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
        result = ParsePdwBytes(content->Bytes());
    }
    // Message is filled for every status here, including results from ParsePdwBytes and
    // ParseCaptureText, which leave it empty.
    result.Message = CaptureReadMessage(result.Status, path);
    return result;
}

// The header's own RawLength is ignored; the copy gets the count actually written. Example:
// 500,000 raw bytes give a file of 317 + 400,000 bytes with RawLength 400,000.
std::vector<uint8_t> PdwFileBytes(const TStoredCaptureHeader& header, std::span<const uint8_t> rawData) {
    size_t length = std::min<size_t>(rawData.size(), kMaxRawLength);
    TStoredCaptureHeader stored = header;
    stored.RawLength = static_cast<int32_t>(length);
    std::vector<uint8_t> bytes(kPdwRawOffset + length);
    std::memcpy(bytes.data(), PdwMagic.data(), PdwMagic.size());
    std::memcpy(bytes.data() + kPdwHeaderOffset, &stored, kHeaderSize);
    // The copy is skipped for empty raw data, whose pointer need not point at storage.
    if (length > 0) std::memcpy(bytes.data() + kPdwRawOffset, rawData.data(), length);
    return bytes;
}

bool SaveCaptureFile(const std::filesystem::path& path, const TStoredCaptureHeader& header,
                     std::span<const uint8_t> rawData) {
    return WriteFileAtomically(path, PdwFileBytes(header, rawData));
}

}  // namespace tq

#pragma once
// A growing byte buffer with a position, the stream that packed data is read from and decoded into.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tq {

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // Bytes read from the position on; fewer (0 at the end) when the stream ends first.
    size_t Read(std::span<uint8_t> out) {
        size_t n = std::min(out.size(), bytes_.size() - std::min(position_, bytes_.size()));
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, out.begin());
        position_ += n;
        return n;
    }
    // Writes at the position; nothing is written (0) once the stream would grow past its limit.
    size_t Write(std::span<const uint8_t> in) {
        if (in.size() > limit_ || position_ > limit_ - in.size()) return 0;
        if (position_ + in.size() > bytes_.size()) bytes_.resize(position_ + in.size());
        std::copy(in.begin(), in.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
        position_ += in.size();
        return in.size();
    }
    bool WriteByte(uint8_t b) { return Write(std::span(&b, 1)) == 1; }

    size_t Size() const { return bytes_.size(); }
    size_t Position() const { return position_; }
    void Seek(size_t position) { position_ = position; }
    void Reserve(size_t bytes) { bytes_.reserve(std::min(bytes, limit_)); }
    // Whether `more` bytes written from the position on stay within the limit.
    bool Fits(size_t more) const { return more <= limit_ && position_ <= limit_ - more; }
    // The largest size the stream may grow to (a guard against a damaged size field).
    void SetLimit(size_t limit) { limit_ = limit; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> TakeBytes() {
        position_ = 0;
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    size_t limit_ = static_cast<size_t>(1) << 30;
};

}  // namespace tq

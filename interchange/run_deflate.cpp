#include "interchange/run_deflate.h"

#include <cstring>

namespace tq {

namespace {

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t bits, int count) {  // the low count bits, first bit first
        buffer_ |= uint64_t{bits} << filled_;
        filled_ += count;
        while (filled_ >= 8) {
            out_.push_back(static_cast<uint8_t>(buffer_));
            buffer_ >>= 8;
            filled_ -= 8;
        }
    }
    // A Huffman code goes out from its highest bit.
    void PutCode(uint32_t code, int length) {
        uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        Put(reversed, length);
    }
    void Flush() {
        if (filled_ > 0) out_.push_back(static_cast<uint8_t>(buffer_));
        buffer_ = 0;
        filled_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t buffer_ = 0;
    int filled_ = 0;
};

// The fixed literal/length code of a symbol 0..287.
void PutSymbol(BitWriter& bits, uint32_t symbol) {
    if (symbol < 144) {
        bits.PutCode(0x30 + symbol, 8);
    } else if (symbol < 256) {
        bits.PutCode(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        bits.PutCode(symbol - 256, 7);
    } else {
        bits.PutCode(0xC0 + symbol - 280, 8);
    }
}

// A back-reference of length 3..258 at distance 1..4.
void PutMatch(BitWriter& bits, uint32_t length, uint32_t distance) {
    static constexpr uint16_t kBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr uint8_t kExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int code = 28;
    while (kBase[code] > length) --code;
    PutSymbol(bits, 257 + static_cast<uint32_t>(code));
    if (kExtra[code] > 0) bits.Put(length - kBase[code], kExtra[code]);
    bits.PutCode(distance - 1, 5);  // distance codes 0..3 have no extra bits
}

// Where the run of the unit at from ends: eight bytes (whole units) at a time, then unit by unit.
size_t RunEnd(std::span<const uint8_t> data, size_t from, size_t unit) {
    uint64_t pattern = 0;
    for (size_t b = 0; b < 8; ++b) pattern |= uint64_t{data[from + b % unit]} << (8 * b);
    size_t end = from + unit;
    for (uint64_t word = 0; end + 8 <= data.size(); end += 8) {
        std::memcpy(&word, data.data() + end, 8);
        if (word != pattern) break;
    }
    while (end + unit <= data.size() && std::memcmp(data.data() + end, data.data() + from, unit) == 0)
        end += unit;
    return end;
}

}  // namespace

std::vector<uint8_t> RunDeflate(std::span<const uint8_t> data, size_t unit) {
    std::vector<uint8_t> out;
    out.reserve(data.size() / 64 + 64);
    BitWriter bits(out);
    bits.Put(1, 1);  // the final block
    bits.Put(1, 2);  // fixed codes
    for (size_t from = 0; from < data.size();) {
        const size_t end = RunEnd(data, from, unit);
        for (size_t k = 0; k < unit; ++k) PutSymbol(bits, data[from + k]);
        // The rest of the run copies the unit before it; a tail shorter than a match goes out as is.
        size_t left = end - from - unit;
        size_t at = from + unit;
        while (left >= 3) {
            size_t length = left < 258 ? left : 258;
            if (left - length > 0 && left - length < 3) length = left - 3;
            PutMatch(bits, static_cast<uint32_t>(length), static_cast<uint32_t>(unit));
            left -= length;
            at += length;
        }
        for (; left > 0; --left, ++at) PutSymbol(bits, data[at]);
        from = end;
    }
    PutSymbol(bits, 256);
    bits.Flush();
    return out;
}

}  // namespace tq

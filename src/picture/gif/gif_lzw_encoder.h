// Compresses a GIF image's colour indices into LZW data sub-blocks, code for code as giflib's
// encoder does: a clear code first, each code the longest string in the table, and a clear
// code as soon as the table would take its 4095th entry. Files written with it are the ones
// giflib wrote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvelo {

class GifLzwEncoder {
public:
    // Appends the LZW minimum code size byte (`colourBits`, at least 2), the data sub-blocks
    // and their terminator. Indices are taken below 2^colourBits.
    void encode(const uint8_t* indices, size_t count, int colourBits, std::vector<uint8_t>& out);

private:
    static constexpr size_t kSlots = size_t{1} << 14;  // four times the most entries

    void new_table();
    int find(uint32_t key, size_t& slot) const;
    void put_code(int code);
    void put_byte(uint8_t b);
    void finish();

    // The table as a hash of (code << 8 | index) to the code of that string; a slot belongs to
    // the current table when its stamp is the current one, so a new table costs nothing.
    std::array<uint32_t, kSlots> m_keys{};
    std::array<uint32_t, kSlots> m_stamps{};
    std::array<uint16_t, kSlots> m_codes{};
    uint32_t m_stamp = 0;

    std::vector<uint8_t>* m_out = nullptr;
    uint8_t m_block[256] = {};  // the sub-block being filled: its length, then its bytes
    uint64_t m_bits = 0;        // bits not yet written, lowest first
    int m_bitCount = 0;
    int m_codeSize = 0;
    int m_codeLimit = 0;  // codes from here up need a bit more
    int m_nextCode = 0;   // the next entry's code
};

}  // namespace orvelo

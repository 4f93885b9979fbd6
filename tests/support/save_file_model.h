// A model of the game's NVR save files, built from their format rather than
// from the save-file routines: the packed names, the check word and a whole
// file (header, owner and extra names, data part).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The n = 4 packed form of `text` with `table`, built bit by bit from the
// format: codes 2 + entry for entries 0 to 11, code 1 + byte for 0x80 and
// above, code 0 + a raw run otherwise (bit 7 of a run byte: more follow).
inline std::vector<uint8_t> model_pack(const std::string& text, const std::string& table) {
    if (text.empty()) return {0};
    std::vector<int> bits;
    auto put = [&](unsigned value, int width) {
        for (int b = width - 1; b >= 0; b--) bits.push_back(int((value >> b) & 1));
    };
    size_t last_raw = 0;
    bool run = false;
    for (unsigned char c : text) {
        size_t entry = table.substr(0, 12).find(char(c));
        if (entry != std::string::npos) {
            put(unsigned(entry) + 2, 4);
            run = false;
        } else if (c >= 0x80) {
            put(1, 4);
            put(c, 8);
            run = false;
        } else {
            if (run) bits[last_raw] = 1;
            else put(0, 4);
            last_raw = bits.size();
            put(c, 8);
            run = true;
        }
    }
    std::vector<uint8_t> out(bits.size() / 8 + 1, 0);
    for (size_t i = 0; i < bits.size(); i++)
        if (bits[i]) out[i / 8] |= uint8_t(0x80 >> (i % 8));
    return out;
}

inline uint16_t model_checksum(const std::vector<uint8_t>& file, size_t from = 8) {
    uint32_t sum = 0;
    for (size_t i = from; i < file.size(); i++) sum += file[i];
    return uint16_t(sum & 0x3FFF);
}

// A save file as the layer writes it: header, packed owner and extra names,
// the data part, the check word over the names and the data.
inline std::vector<uint8_t> model_save_file(const std::string& owner, const std::string& extra,
                                            const std::vector<uint8_t>& data, const std::string& table) {
    std::vector<uint8_t> p1 = model_pack(owner.substr(0, 32), table), p2 = model_pack(extra.substr(0, 40), table);
    std::vector<uint8_t> file(8 + p1.size() + p2.size() + data.size(), 0);
    auto word = [&](size_t at, size_t v) {
        file[at] = uint8_t(v >> 8);
        file[at + 1] = uint8_t(v);
    };
    word(2, 8);
    word(4, 8 + p1.size());
    word(6, 8 + p1.size() + p2.size());
    auto at = std::copy(p1.begin(), p1.end(), file.begin() + 8);
    at = std::copy(p2.begin(), p2.end(), at);
    std::copy(data.begin(), data.end(), at);
    word(0, model_checksum(file));
    return file;
}

// qarvex_exerciser_check SAVES_FOLDER WAV_FILE: checks what a run of the
// exerciser disc (tests/e2e/program/exerciser.s, exerciser.disc) left behind
// against values computed here from the exerciser's tables, the disc's sector
// pattern and the player's timing: the frame dumps of fields 20 and 60, pixel
// by pixel, and the WAV dump's header, length and samples. Prints each
// failure and ends with status 1 when there was one.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/discbuild/discbuild.h"

namespace {

// The player's clock, in instruction counts.
constexpr int64_t field_counts = 66666;
constexpr int64_t sector_counts = 53333;
constexpr int64_t counts_per_second = 4000000;
constexpr int64_t audio_rate = 44100;

// The exerciser and its disc.
constexpr int exit_field = 60;
constexpr int picture_sectors = 45;
constexpr uint32_t picture_seed = 7;
constexpr int dimmed_from_line = 120;   // the LCT's ICF 32 from this line on
constexpr int sound_groups = 10;
constexpr int16_t sound_sample = 4096;   // nibble 1, range 0, filter 0

int failures;

void fail(const std::string& what) {
    std::printf("qarvex_exerciser_check: %s\n", what.c_str());
    failures++;
}

bool read_file(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    std::fclose(f);
    return true;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int32_t clamp255(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A video-range channel weighted by an ICF and expanded to 0..255.
int32_t shown_channel(int32_t c, int32_t icf) {
    int32_t weighted = (c - 16) * icf / 63 + 16;
    return clamp255((clamp255(weighted) - 16) * 255 / 219);
}

// The colour the exerciser's CLUT gives a CLUT7 byte on a display line.
uint32_t expected_pixel(uint8_t byte, int line) {
    int32_t i = byte & 0x7F;
    int32_t icf = line >= dimmed_from_line ? 32 : 63;
    int32_t r = shown_channel(16 + i, icf), g = shown_channel(235 - i, icf), b = shown_channel(16 + (i * 5 & 127), icf);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Field `field` shows the picture buffer as far as real-time play had filled
// it: one sector per sector time from the first one on, the rest still zero.
void check_frame(const std::string& saves, int field) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06d.bmp", field);
    std::vector<uint8_t> bmp;
    if (!read_file(saves + name, &bmp)) return fail(std::string("no frame dump ") + name);
    const int width = 768, height = 240;
    if (bmp.size() != 54 + size_t(width) * height * 4 || bmp[0] != 'B' || bmp[1] != 'M' || le32(&bmp[10]) != 54 ||
        le32(&bmp[18]) != uint32_t(width) || le32(&bmp[22]) != uint32_t(-height) || le16(&bmp[28]) != 32)
        return fail(std::string("bad frame dump header in ") + name);
    int64_t delivered = field * field_counts / sector_counts;
    if (delivered > picture_sectors) delivered = picture_sectors;
    int wrong = 0;
    for (int line = 0; line < height; line++)
        for (int x = 0; x < width; x++) {
            uint32_t index = uint32_t(line * 384 + x / 2);
            uint32_t sector = index / 2048;
            uint8_t byte = sector < delivered ? discbuild_pattern_byte(picture_seed + sector, index % 2048) : 0;
            uint32_t want = expected_pixel(byte, line);
            uint32_t got = le32(&bmp[54 + (size_t(line) * width + size_t(x)) * 4]);
            if (got != want && wrong++ < 5) {
                char text[160];
                std::snprintf(text, sizeof text, "%s line %d x %d: %06x, expected %06x", name, line, x, got, want);
                fail(text);
            }
        }
    if (wrong > 5) fail(std::to_string(wrong) + " wrong pixels in " + name);
}

// The WAV: 44,100 Hz stereo 16-bit, every frame rendered up to the last
// field (the exerciser exits right after it), silent but for the sound map.
void check_wav(const std::string& path) {
    std::vector<uint8_t> wav;
    if (!read_file(path, &wav)) return fail("no WAV file " + path);
    int64_t frames = exit_field * field_counts * audio_rate / counts_per_second;
    if (wav.size() != 44 + size_t(frames) * 4) {
        return fail("WAV is " + std::to_string(wav.size()) + " bytes, expected " + std::to_string(44 + frames * 4));
    }
    const uint8_t* h = wav.data();
    bool header_ok = std::string(h, h + 4) == "RIFF" && le32(h + 4) == wav.size() - 8 &&
                     std::string(h + 8, h + 16) == "WAVEfmt " && le32(h + 16) == 16 && le16(h + 20) == 1 &&
                     le16(h + 22) == 2 && le32(h + 24) == 44100 && le32(h + 28) == 44100 * 4 && le16(h + 32) == 4 &&
                     le16(h + 34) == 16 && std::string(h + 36, h + 40) == "data" && le32(h + 40) == frames * 4;
    if (!header_ok) fail("bad WAV header");
    // The map: 224 mono samples a group at 37,800 Hz, resampled to 44,100.
    int64_t map_frames = int64_t(sound_groups) * 224 * audio_rate / 37800;
    int64_t first = -1, count = 0, other = 0;
    for (int64_t i = 0; i < frames; i++) {
        int16_t left = int16_t(le16(h + 44 + i * 4)), right = int16_t(le16(h + 46 + i * 4));
        if (left == sound_sample && right == sound_sample) {
            if (first < 0) first = i;
            if (i != first + count) other++;   // a second run
            count++;
        } else if (left != 0 || right != 0) {
            other++;
        }
    }
    if (count != map_frames)
        fail("sound map: " + std::to_string(count) + " frames, expected " + std::to_string(map_frames));
    if (other != 0) fail(std::to_string(other) + " WAV frames are neither silence nor the sound map");
}

}   // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qarvex_exerciser_check SAVES_FOLDER WAV_FILE\n");
        return 2;
    }
    check_frame(argv[1], 20);
    check_frame(argv[1], exit_field);
    check_wav(argv[2]);
    if (failures == 0)
        std::printf("qarvex_exerciser_check: frames 20 and %d and the WAV are as expected\n", exit_field);
    return failures == 0 ? 0 : 1;
}

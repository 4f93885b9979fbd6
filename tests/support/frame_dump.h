// The frames the program dumps with --dump-every: file names and pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ios>
#include <string>
#include <vector>

#include "runtime/cdi/video.h"
#include "tests/host/host_test_support.h"

namespace host_test {

// The dump of field `n` in the saves folder.
inline fs::path dump_path(const fs::path& saves, uint64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06llu.bmp", (unsigned long long)n);
    return saves / name;
}

// A dump's pixels as 0x00RRGGBB (the stored 32-bit words), row after row;
// empty when the file is missing or not a whole frame.
inline std::vector<uint32_t> read_dump(const fs::path& path) {
    std::string bytes = file_text(path);
    std::vector<uint32_t> pixels;
    if (bytes.size() != 54 + size_t(frame_width) * frame_height * 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return pixels;
    for (size_t i = 54; i + 3 < bytes.size(); i += 4)
        pixels.push_back(uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                         uint32_t(uint8_t(bytes[i + 2])) << 16 | uint32_t(uint8_t(bytes[i + 3])) << 24);
    return pixels;
}

// Field `n`'s dump is `expected`; the first pixel that differs is reported.
inline void expect_dump(const fs::path& saves, uint64_t n, const std::vector<uint32_t>& expected,
                        const std::string& what) {
    std::vector<uint32_t> frame = read_dump(dump_path(saves, n));
    ASSERT_EQ(frame.size(), expected.size()) << what << ": dump " << n;
    for (size_t i = 0; i < frame.size(); i++)
        if (frame[i] != expected[i]) {
            ADD_FAILURE() << what << " (dump " << n << "): pixel (" << i % frame_width << ", " << i / frame_width
                          << ") is " << std::hex << frame[i] << ", expected " << expected[i];
            return;
        }
}

// The clean-disc sign in a field: the box (128, 85)-(274, 150) of plane A
// with its outline (row r shows line r - 2, at double width), filled in
// another colour, over a background of a third; with `clear_rows`, rows 60
// and 200 show the background alone.
inline bool shows_clean_disc_sign(const std::vector<uint32_t>& f, bool clear_rows = false) {
    const int left = 256, right = 549, top = 87, bottom = 152;
    auto at = [&](int x, int y) { return f[size_t(y) * frame_width + size_t(x)]; };
    const uint32_t outline = at(left, top), fill = at(left + 8, top + 4), background = at(100, 60);
    if (outline == fill || outline == background || fill == background) return false;
    for (int y = top; y <= bottom; y++)
        if (at(left, y) != outline || at(right, y) != outline) return false;
    for (int x = left; x <= right; x++)
        if (at(x, top) != outline || at(x, bottom) != outline) return false;
    for (int x = 0; clear_rows && x < frame_width; x++)
        if (at(x, 60) != background || at(x, 200) != background) return false;
    return true;
}

}  // namespace host_test

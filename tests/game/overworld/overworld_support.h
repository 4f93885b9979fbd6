// Set-up for the overworld screen's tests: a patterned map picture, label
// images, hotspot records, and doubles of the display and pointer calls that
// keep what they see in guest memory (so the runs with and without yields
// compare it): the line tables written, the cursor positions, a pointer device
// that a script of per-field motions drives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/lib/globals.h"
#include "game/overworld/hotspots.h"
#include "game/overworld/map_view.h"
#include "tests/game/core_support.h"

inline constexpr uint32_t map_at = 0x200000;
inline constexpr uint32_t labels_at = 0x300000;
inline constexpr uint32_t label_save_at = 0x320000;
inline constexpr uint32_t test_lct_B0 = 5, test_lct_B1 = 6, test_lct_B_head = 2;
inline constexpr uint32_t test_video_path = 3;

// The line tables written: count, then (page, entry 0, entry 239, the
// table's consecutive-704 check) per write.
inline constexpr uint32_t lct_log_at = 0x0E0000;
// gc_position calls: count, then (x, y) per call.
inline constexpr uint32_t cursor_log_at = 0x0E8000;
// The pointer device: x, y (device units), the script position, the script
// (dx, dy, buttons as three longs per field).
inline constexpr uint32_t device_at = 0x0F0000;
inline constexpr uint32_t device_script_at = device_at + 16;

inline uint8_t map_pattern(uint32_t offset) { return uint8_t((offset * 7 + offset / 704 * 13) ^ 0x5A); }
inline uint8_t label_pattern(uint32_t image, uint32_t offset) { return uint8_t(0xC0 + image * 3 + offset % 5); }

inline uint32_t lct_write_double(uint32_t entry) {
    uint32_t n = guest_read32(lct_log_at);
    uint32_t at = lct_log_at + 4 + 16 * n, table = arg(7);
    bool steps = true;
    for (uint32_t i = 1; i < 240; i++) steps = steps && guest_read32(table + 4 * i) == guest_read32(table) + 704 * i;
    guest_write32(at, arg(2));
    guest_write32(at + 4, guest_read32(table));
    guest_write32(at + 8, guest_read32(table + 4 * 239));
    guest_write32(at + 12, steps ? 1 : 0);
    guest_write32(lct_log_at, n + 1);
    return recording_double(entry);
}

inline uint32_t cursor_double(uint32_t) {
    uint32_t n = guest_read32(cursor_log_at);
    guest_write32(cursor_log_at + 4 + 8 * n, arg(2));
    guest_write32(cursor_log_at + 8 + 8 * n, arg(3));
    guest_write32(cursor_log_at, n + 1);
    cpu.d[0] = 0;
    return pop32();
}

inline uint32_t quiet_double(uint32_t) {
    cpu.d[0] = 0;
    return pop32();
}

inline uint32_t device_set_double(uint32_t entry) {
    guest_write32(device_at, arg(2));
    guest_write32(device_at + 4, arg(3));
    return recording_double(entry);
}

// pt_read(path, buttons, x, y): the device moved by the script's next motion.
inline uint32_t device_read_double(uint32_t) {
    uint32_t k = guest_read32(device_at + 8), at = device_script_at + 12 * k;
    uint32_t x = guest_read32(device_at) + guest_read32(at), y = guest_read32(device_at + 4) + guest_read32(at + 4);
    guest_write32(device_at, x);
    guest_write32(device_at + 4, y);
    guest_write32(arg(2), guest_read32(at + 8));
    guest_write32(arg(3), x);
    guest_write32(arg(4), y);
    guest_write32(device_at + 8, k + 1);
    cpu.d[0] = 0;
    return pop32();
}

struct Hotspot {
    uint16_t label_x, label_y, label_width, label_height, left, top, width, height, area;
};

struct LctWrite {
    uint32_t page, first, last;
    bool steps;
};

class OverworldTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        plane_B_buf0 = map_at;
        area_data_buf = labels_at;
        label_images = label_save_at;
        lct_B0 = test_lct_B0;
        lct_B1 = test_lct_B1;
        lct_B_head = test_lct_B_head;
        video_path = test_video_path;
        for (uint32_t i = 0; i < map_row_bytes * map_rows; i += 4) {
            uint32_t v = uint32_t(map_pattern(i)) << 24 | uint32_t(map_pattern(i + 1)) << 16 |
                         uint32_t(map_pattern(i + 2)) << 8 | map_pattern(i + 3);
            guest_write32(map_at + i, v);
        }
        for (uint32_t n = 0; n < label_area_bytes / label_slot; n++)
            for (uint32_t i = 0; i < label_slot; i++) guest_write8(labels_at + n * label_slot + i, label_pattern(n, i));
        install();
    }
    // The doubles, with more of the test's own.
    void install(std::vector<TestDouble> more = {}) {
        std::vector<TestDouble> d = {{dc_write_lct_at, lct_write_double},
                                     {dc_llnk_at, recording_double},
                                     {wait_for_line_event_at, recording_double},
                                     {attenuation_at, recording_double},
                                     {sattenuation_at, recording_double},
                                     {abort_rtrs_at, recording_double},
                                     {play_overworld_music_at, recording_double},
                                     {start_voice_over_at, recording_double},
                                     {pt_set_position_at, device_set_double},
                                     {pt_read_at, device_read_double},
                                     {gc_position_at, cursor_double},
                                     {gc_show_at, recording_double},
                                     {screen_dimmer_at, quiet_double},
                                     {dc_write_fct_at, quiet_double},
                                     {do_mmenu_code_at, recording_double}};
        for (const TestDouble& t : more) {
            bool replaced = false;
            for (TestDouble& e : d)
                if (e.address == t.address) e = t, replaced = true;
            if (!replaced) d.push_back(t);
        }
        install_doubles(d);
    }
    static void put_hotspot(uint32_t i, const Hotspot& h, uint32_t label) {
        const uint16_t w[] = {h.label_x, h.label_y, h.label_width, h.label_height, h.left,
                              h.top,     h.width,   h.height,      h.area};
        for (uint32_t k = 0; k < 9; k++) write16(uint32_t(hotspots.address()) + 18 * i + 2 * k, w[k]);
        hotspot_labels[i] = label;
    }
    static std::vector<LctWrite> lct_writes() {
        std::vector<LctWrite> out;
        for (uint32_t n = 0, c = read32(lct_log_at); n < c; n++) {
            uint32_t at = lct_log_at + 4 + 16 * n;
            out.push_back({read32(at), read32(at + 4), read32(at + 8), read32(at + 12) != 0});
        }
        return out;
    }
    static std::vector<std::pair<int32_t, int32_t>> cursor_positions() {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (uint32_t n = 0, c = read32(cursor_log_at); n < c; n++)
            out.push_back({int32_t(read32(cursor_log_at + 4 + 8 * n)), int32_t(read32(cursor_log_at + 8 + 8 * n))});
        return out;
    }
    static std::vector<uint32_t> calls_to(uint32_t entry) {
        std::vector<uint32_t> out;
        std::vector<LoggedCall> all = logged_calls();
        for (size_t i = 0; i < all.size(); i++)
            if (all[i].entry == entry) out.push_back(uint32_t(i));
        return out;
    }
    // Whether the map picture shows hotspot i's label (image n) or the map.
    static bool label_drawn(const Hotspot& h, uint32_t n) {
        for (uint32_t r = 0; r < h.label_height; r++)
            for (uint32_t c = 0; c < h.label_width; c++)
                if (read8(map_at + (h.label_y + r) * 704 + h.label_x + c) != label_pattern(n, r * h.label_width + c))
                    return false;
        return true;
    }
    static bool map_clean() {
        for (uint32_t i = 0; i < map_row_bytes * map_rows; i++)
            if (read8(map_at + i) != map_pattern(i)) return false;
        return true;
    }
    // The places the routines may write: the data area, the logs, the map,
    // the save area.
    std::vector<uint32_t> stray_writes(const LibCall& c) {
        return changed_outside_data(c, {{lct_log_at, device_script_at + 12 * 4096},
                                        {map_at, map_at + map_row_bytes * map_rows},
                                        {label_save_at, label_save_at + label_slot}});
    }
};

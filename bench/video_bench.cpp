// Field rendering cost: two full planes built through the display-control
// calls, rendered and mixed field after field. Prints fields per second for
// every coding form the decoder knows, each in both display forms of the game
// (the normal one, whose field control tables lead to a 4-line head and then
// to the page, and the tall one with a 40-line top before the head), and for
// the game's two displays as one field's worth of tables gives them:
// run-length CLUT7 over CLUT7, and DYUV under run-length CLUT7 with the
// coding switched on every line. Between fields the first byte of every
// line of both pictures changes (a colour, never a code's kind), so that
// each field is a picture whose lines all changed. Beside each figure: whole
// frames copied per second just before it, and the ratio of the two, which
// holds on a loaded machine.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/machine_state.h"

static uint32_t dc(uint32_t function, int32_t d3, int32_t d4 = 0, int32_t d5 = 0, uint32_t d6 = 0) {
    cpu.d[2] = function;
    cpu.d[3] = uint32_t(d3);
    cpu.d[4] = uint32_t(d4);
    cpu.d[5] = uint32_t(d5);
    cpu.d[6] = d6;
    if (ucm_setstat(0x56) != 0) std::fprintf(stderr, "DC fn %u failed\n", function);
    return cpu.d[0];
}

inline constexpr uint32_t picture_a = 0x200000;
inline constexpr uint32_t picture_b = 0x300000;

static uint32_t seed = 12345;
static uint32_t next_random() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// Where each line of the two pictures starts.
static std::vector<uint32_t> line_starts;

// 240 lines of runs of 1 to 24 pixels and single pixels, as sprites and
// backgrounds give; colour 0 (the key) in about one code of eight.
static void write_run_length_picture(uint32_t at) {
    for (int line = 0; line < 240; line++) {
        line_starts.push_back(at);
        int x = 0;
        while (x < 384) {
            uint32_t colour = next_random() & 0x7F;
            if ((colour & 7) == 0) colour = 0;
            if (next_random() & 1) {
                guest_write8(at++, uint8_t(colour));
                x++;
            } else {
                int run = int(next_random() % 24) + 1;
                if (x + run >= 384) run = 0;
                guest_write8(at++, uint8_t(0x80 | colour));
                guest_write8(at++, uint8_t(run));
                x = run == 0 ? 384 : x + run;
            }
        }
    }
}

// 240 lines of `width` bytes of noise.
static void write_plain_picture(uint32_t at, uint32_t width) {
    for (uint32_t i = 0; i < 240 * width; i++) guest_write8(at + i, uint8_t(next_random()));
    for (uint32_t line = 0; line < 240; line++) line_starts.push_back(at + line * width);
}

// The lowest bit of each line's first byte: a run-length code stays a run or
// a single pixel of another colour.
static void change_every_line() {
    for (uint32_t at : line_starts) guest_write8(at, uint8_t(guest_read8(at) ^ 1));
}

// How one plane shows: its coding (ICM nibble), display parameters, and the
// bytes of one of its lines (0 for run-length).
struct PlaneForm {
    uint32_t coding;
    uint32_t parameters;
    uint32_t line_bytes;
};
inline constexpr PlaneForm run_length_7 = {3, 2, 0};

struct Display {
    const char* name;
    PlaneForm a, b;
    uint32_t icm_extra;   // ICM bit 22: CLUT7 codings take the upper bank
};

// The planes' tables in the game's chain: FCT, in the tall form a 40-line
// top LCT, a 4-line head LCT whose line 2 leads to the 480-line page LCT, and
// the page's line 478 back to the top. Top and head show the page's start
// with ICF 0; the page sets the display start and the ICF, and plane B's
// weight changes from line to line, as in a fade.
struct Chain {
    uint32_t fct, top, head, page;
};

static Chain build_chain(int plane, bool tall, uint32_t picture, uint32_t icf_opcode) {
    Chain c{};
    c.fct = dc(0, plane, 150, 0);
    if (tall) c.top = dc(6, plane, 40, 0);
    c.head = dc(6, plane, 4, 1);
    c.page = dc(6, plane, 480, 0);
    dc(13, int32_t(c.head), 2, int32_t(c.page), 0);
    dc(12, int32_t(c.fct), int32_t(tall ? c.top : c.head), 0);
    if (tall) {
        dc(13, int32_t(c.top), 38, int32_t(c.head), 0);
        dc(13, int32_t(c.page), 478, int32_t(c.top), 0);
        dc(10, int32_t(c.top), 0, 0, 0x40000000 | picture);
        dc(10, int32_t(c.top), 0, 1, icf_opcode << 24);
    }
    dc(10, int32_t(c.head), 0, 0, 0x40000000 | picture);
    dc(10, int32_t(c.head), 0, 1, icf_opcode << 24);
    dc(10, int32_t(c.page), 0, 0, 0x40000000 | picture);
    dc(10, int32_t(c.page), 0, 1, icf_opcode << 24 | 63);
    return c;
}

static void build_display(const Display& d, bool tall) {
    video_init();
    line_starts.clear();
    for (const auto& [form, at] : {std::pair{d.a, picture_a}, std::pair{d.b, picture_b}}) {
        if (form.line_bytes == 0) write_run_length_picture(at);
        else write_plain_picture(at, form.line_bytes);
    }
    const Chain a = build_chain(0, tall, picture_a, 0xDB), b = build_chain(1, tall, picture_b, 0xDC);
    int index = 0;
    auto fct = [&](uint32_t id, uint32_t instruction) { dc(4, int32_t(id), index++, int32_t(instruction)); };
    fct(a.fct, 0xC0000000 | d.icm_extra | d.b.coding << 8 | d.a.coding);
    fct(a.fct, 0xC1000801);   // mixed: plane A keyed on black, plane B opaque
    fct(a.fct, 0xC2000000);
    fct(a.fct, 0xC4000000);
    fct(a.fct, 0x78000000 | d.a.parameters);
    fct(a.fct, 0xCB108080);   // DYUV start values of plane B
    for (uint32_t bank = 0; bank < 2; bank++) {
        fct(a.fct, 0xC3000000 | bank);
        for (uint32_t c = 0; c < 64; c++)
            fct(a.fct, (0x80 + c) << 24 | (bank + c ? (next_random() << 8 | next_random()) & 0xFFFFFF : 0));
    }
    index = 0;
    fct(b.fct, 0x78000000 | d.b.parameters);
    for (uint32_t bank = 2; bank < 4; bank++) {
        fct(b.fct, 0xC3000000 | bank);
        for (uint32_t c = 0; c < 64; c++) fct(b.fct, (0x80 + c) << 24 | ((next_random() << 8 | next_random()) & 0xFFFFFF));
    }
    for (int line = 2; line < 478; line += 2) dc(10, int32_t(b.page), line, 2, 0xDC000000 | uint32_t(32 + line % 32));
    dc(10, int32_t(a.page), 406, 2, 0x60000000);   // the field signal's instruction
    dc(14, int32_t(a.fct), int32_t(b.fct));
}

// The game's two displays, as before: run-length CLUT7 over CLUT7, or over
// DYUV with plane B's coding switched every other line; plane B's lines
// restart from their own address, as a scrolled picture's do.
static void build_game_display(bool dyuv) {
    video_init();
    line_starts.clear();
    write_run_length_picture(picture_a);
    write_plain_picture(picture_b, 384);

    uint32_t fct_a = dc(0, 0, 150, 0);
    uint32_t fct_b = dc(0, 1, 150, 0);
    uint32_t lct_a = dc(6, 0, 480, 0);
    uint32_t lct_b = dc(6, 1, 480, 0);
    int index = 0;
    auto fct = [&](uint32_t id, uint32_t instruction) { dc(4, int32_t(id), index++, int32_t(instruction)); };
    uint32_t icm = dyuv ? 0x0503 : 0x0303;
    fct(fct_a, 0xC0000000 | icm);
    fct(fct_a, 0xC1000000 | 0x0801);
    fct(fct_a, 0xC2000000);
    fct(fct_a, 0xC4000000);
    fct(fct_a, 0x78000002);
    fct(fct_a, 0x40000000 | picture_a);
    fct(fct_a, 0xDB00003F);
    fct(fct_a, 0xCB108080);
    for (uint32_t bank = 0; bank < 2; bank++) {
        fct(fct_a, 0xC3000000 | bank);
        for (uint32_t c = 0; c < 64; c++) fct(fct_a, (0x80 + c) << 24 | ((next_random() << 8 | next_random()) & 0xFFFFFF));
    }
    index = 0;
    fct(fct_b, 0x40000000 | picture_b);
    fct(fct_b, 0xDC000030);
    for (uint32_t bank = 2; bank < 4; bank++) {
        fct(fct_b, 0xC3000000 | bank);
        for (uint32_t c = 0; c < 64; c++) fct(fct_b, (0x80 + c) << 24 | ((next_random() << 8 | next_random()) & 0xFFFFFF));
    }
    dc(12, int32_t(fct_a), int32_t(lct_a), 0);
    dc(12, int32_t(fct_b), int32_t(lct_b), 0);
    for (int line = 0; line < 480; line += 2) {
        if (dyuv) dc(10, int32_t(lct_a), line, 0, 0xC0000000 | (line & 2 ? 0x0303 : 0x0503));
        dc(10, int32_t(lct_b), line, 0, 0xDC000000 | uint32_t(32 + line % 32));
        dc(10, int32_t(lct_b), line, 1, 0x40000000 | (picture_b + uint32_t(line / 2) * 384));
    }
    dc(10, int32_t(lct_a), 406, 1, 0x60000000);
    dc(14, int32_t(fct_a), int32_t(fct_b));
}

static double fields_per_second(int fields) {
    for (int i = 0; i < fields / 10 + 1; i++) {   // warm up
        change_every_line();
        render_field();
    }
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < fields; i++) {
        change_every_line();
        render_field();
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return fields / elapsed.count();
}

// The yardstick of the same moment: whole frames copied into the frame
// buffer per second (what writing a field costs at this machine's memory
// speed, under its present load).
static uint32_t copy_source[frame_width * frame_height];
static double copies_per_second(int fields) {
    for (uint32_t i = 0; i < frame_width * frame_height; i++) copy_source[i] = i * 2654435761u;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < fields; i++) {
        copy_source[i % (frame_width * frame_height)] ^= 1;
        std::memcpy(frame_buffer, copy_source, sizeof frame_buffer);
        asm volatile("" ::: "memory");
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return fields / elapsed.count();
}

// One form's figure beside the copy figure taken just before it.
static void print_form(const char* what, int fields) {
    double copies = copies_per_second(fields);
    double rate = fields_per_second(fields);
    std::printf("%-64s %8.0f fields/s  (frame copies %6.0f/s, ratio %.3f)\n", what, rate, copies, rate / copies);
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int fields = quick ? 10 : 3000;
    guest_memory_init();

    // Each coding form on plane B (CLUT8 only exists on plane A; RGB 5:5:5
    // takes its high bytes from plane A's CLUT8 line), under plane A.
    const Display displays[] = {
        {"CLUT8 over run-length CLUT7", {1, 0, 384}, run_length_7, 0},
        {"RGB 5:5:5 (plane A's CLUT8 and plane B)", {1, 0, 384}, {1, 0, 384}, 0},
        {"run-length CLUT7 over CLUT7", run_length_7, {3, 0, 384}, 0},
        {"run-length CLUT7 over CLUT7, upper bank", {4, 2, 0}, {4, 0, 384}, 0x400000},
        {"run-length CLUT7 over DYUV", run_length_7, {5, 0, 384}, 0},
        {"run-length CLUT3 over CLUT4", {11, 2, 0}, {11, 0, 192}, 0},
        {"CLUT4 double resolution over CLUT4 double", {11, 0x100, 384}, {11, 0x100, 384}, 0},
        {"run-length CLUT7 over run-length CLUT7", run_length_7, run_length_7, 0},
    };
    for (const Display& d : displays) {
        for (bool tall : {false, true}) {
            build_display(d, tall);
            char what[96];
            std::snprintf(what, sizeof what, "%s, %s form", d.name, tall ? "tall" : "normal");
            print_form(what, fields);
        }
    }
    build_game_display(false);
    print_form("game display: run-length CLUT7 over CLUT7, lines restarted", fields);
    build_game_display(true);
    print_form("game display: DYUV under run-length CLUT7, coding switch per line", fields);
    return 0;
}

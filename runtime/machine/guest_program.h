// What a guest program carried as translated routines tells the runtime and
// the host of itself. The game and the intro each describe themselves once,
// in a file of their own, and register at static initialisation; the runtime
// and the host know a program's code, names, drawing calls and globals only
// through this description.
#pragma once

#include <cstddef>
#include <cstdint>

struct RecompName;

// A computed call into interpreted code, as a drawing routine makes it: the
// call's return address, D7 and the first five longs above it on the stack.
struct GuestBlit {
    uint32_t call_site;
    uint32_t d7;
    uint32_t x;
    uint32_t y;
    uint32_t buffer;
    uint32_t row_table;
};

// The drawing call as the game makes it: (x, y, buffer, row table) on the
// stack above the return address, the frame in D7.
GuestBlit stack_blit();

struct GuestProgram {
    const char* name;
    // The extent of its translated code, [code_start, code_end): a jump or a
    // call into it that no routine serves is fatal.
    uint32_t code_start;
    uint32_t code_end;
    // Return addresses on the stack lie below this (the end of the code the
    // program calls from); 0: code_end.
    uint32_t stack_scan_end;
    // Its routines' names by first guest address, ascending.
    const RecompName* names;
    uint32_t name_count;
    // For smooth motion: a computed call from this program's code into
    // interpreted code, read as the drawing call it is (false: not one).
    // Null: its calls are never drawing calls.
    bool (*read_blit)(GuestBlit* blit);
    // For smooth motion: the scroll of the picture its drawing calls draw
    // into, in pixels and lines. Null: none.
    void (*read_scroll)(int32_t* x, int32_t* y);
    // The host's cheats. Each is null where the program has none.
    // Adds n to the running game's money, held at its own limit; false when
    // no game is running. `count`: the new amount.
    bool (*add_money)(uint32_t n, uint32_t* count);
    // Turns the hero's invincibility on or off.
    void (*set_invincible)(bool on);
};

// Registers a program; the translated range is the smallest one that holds
// every registered program's code.
void register_guest_program(const GuestProgram* program);
size_t guest_program_count();
const GuestProgram* guest_program(size_t index);
// The program with the smallest extent that holds the address; null when
// none does.
const GuestProgram* guest_program_at(uint32_t address);

// Registers a program from a static initialiser.
struct GuestProgramRegistration {
    explicit GuestProgramRegistration(const GuestProgram* program) { register_guest_program(program); }
};

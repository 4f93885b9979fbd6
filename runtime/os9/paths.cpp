// The path table, devices by name, the console and the I$ calls.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "runtime/cdi/drivers.h"
#include "runtime/host_services.h"
#include "runtime/machine/log.h"
#include "runtime/os9/calls.h"
#include "runtime/os9/nvr_files.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"

PathRecord path_table[path_capacity];

inline constexpr uint32_t console_text_limit = 511;

static bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

static bool starts_with_any(const char* text, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (starts_with(text, p)) return true;
    return false;
}

static void lower_copy(const char* text, char* out, size_t size) {
    size_t n = 0;
    for (; text[n] && n + 1 < size; n++) out[n] = text[n] >= 'A' && text[n] <= 'Z' ? char(text[n] + 32) : text[n];
    out[n] = 0;
}

static int32_t first_free_path() {
    for (int32_t i = 3; i < path_capacity; i++)
        if (path_table[i].type == path_free) return i;
    return -1;
}

int32_t open_path(const char* name, uint8_t mode, int32_t create) {
    char lower[path_name_capacity];
    lower_copy(name, lower, sizeof lower);
    int32_t number = first_free_path();
    if (number < 0) return -int32_t(E_PthFul);
    PathRecord& path = path_table[number];
    path = PathRecord{};
    std::snprintf(path.name, sizeof path.name, "%s", name);

    auto refuse = [&](uint32_t error) {
        path = PathRecord{};
        return -int32_t(error);
    };

    if (starts_with(lower, "/nvr")) {
        const char* rest = lower + 4;
        if (*rest == '/') rest++;
        path.type = path_nvr;
        if (*rest) {
            if (!nvr_name_valid(rest)) return refuse(E_PNNF);
            uint32_t error = 0;
            int32_t handle = nvr_file_open(rest, create, (mode & 2) != 0, &error);
            if (handle == 0) return refuse(error);
            path.nvr_file = handle;
        }
    } else if (starts_with_any(lower, {"/vid", "/video", "/dev/vid"})) {
        path.type = path_video;
    } else if (starts_with_any(lower, {"/ptr", "/cdikeys", "/pt"})) {
        path.type = path_pointer;
    } else if (starts_with_any(lower, {"/ap", "/audio", "/adpcm"})) {
        path.type = path_audio;
    } else if (starts_with_any(lower, {"/nil", "/term", "/t1"})) {
        path.type = path_nil;
    } else if (starts_with(lower, "/kb")) {
        path.type = path_keyboard;
    } else if (starts_with(lower, "/cd")) {
        const char* rest = lower + 3;
        if (*rest == '/') rest++;
        if (*rest == 0) {
            path.type = path_audio;
        } else {
            int32_t slot = cd_open(rest, mode);
            if (slot < 0) return refuse(E_PNNF);
            path.type = path_cd_file;
            path.cd_slot = slot;
        }
    } else if (lower[0] == '/') {
        char shown[path_name_capacity];
        printable_copy(name, shown, sizeof shown);
        log_message(1, "I$Open of unknown device '%s'", shown);
        return refuse(E_PNNF);
    } else {
        int32_t slot = cd_open(lower, mode);
        if (slot < 0) return refuse(E_PNNF);
        path.type = path_cd_file;
        path.cd_slot = slot;
    }
    return number;
}

// The path in D0.w when it is below 32 and open, else null.
static PathRecord* open_path_in_d0() {
    uint32_t number = cpu.d[0] & 0xFFFF;
    if (number >= uint32_t(path_capacity) || path_table[number].type == path_free) return nullptr;
    return &path_table[number];
}

// The name at A0 for I$Open and I$Create: up to 0x00, tab, 0x0A, 0x0D or a blank.
static void read_path_name(char name[path_name_capacity]) {
    read_guest_string(cpu.a[0], name, path_name_capacity);
    if (char* tab = std::strchr(name, '\t')) *tab = 0;
}

static uint32_t open_call(uint32_t return_pc, int32_t create) {
    char name[path_name_capacity], lower[8], shown[path_name_capacity];
    read_path_name(name);
    lower_copy(name, lower, sizeof lower);
    if (starts_with(lower, "/nvr")) host_services.runahead_abort("nvr open");
    uint8_t mode = uint8_t(cpu.d[0]);
    int32_t r = open_path(name, mode, create);
    printable_copy(name, shown, sizeof shown);
    log_message(1, "I$%s '%s' mode %x -> %d", create ? "Create" : "Open", shown, mode, r);
    if (r < 0) return os9_error(uint32_t(-r), return_pc);
    while (guest_read8(cpu.a[0]) > 0x20) cpu.a[0] += 1;
    cpu.d[0] = uint32_t(r);
    return os9_ok(return_pc);
}

uint32_t sys_create(uint32_t return_pc) { return open_call(return_pc, 1); }
uint32_t sys_open(uint32_t return_pc) { return open_call(return_pc, 0); }

uint32_t sys_dup(uint32_t return_pc) {
    PathRecord* source = open_path_in_d0();
    if (!source) return os9_error(E_BPNum, return_pc);
    int32_t number = first_free_path();
    if (number < 0) return os9_error(E_PthFul, return_pc);
    path_table[number] = *source;
    if (source->type == path_nvr && source->nvr_file != 0) nvr_file_share(source->nvr_file);
    cpu.d[0] = uint32_t(number);
    return os9_ok(return_pc);
}

uint32_t sys_close(uint32_t return_pc) {
    PathRecord* path = open_path_in_d0();
    if (!path) return os9_error(E_BPNum, return_pc);
    uint32_t error = 0;
    if (path->type == path_cd_file) {
        // A duplicate still open keeps the disc file open.
        bool shared = false;
        for (const PathRecord& other : path_table)
            shared = shared || (&other != path && other.type == path_cd_file && other.cd_slot == path->cd_slot);
        if (!shared) cd_close(path->cd_slot);
    } else if (path->type == path_nvr && path->nvr_file != 0) {
        error = nvr_file_release(path->nvr_file, 1);
        path->nvr_file = 0;
    }
    if (path - path_table >= 3) *path = PathRecord{};
    return error ? os9_error(error, return_pc) : os9_ok(return_pc);
}

uint32_t sys_delete(uint32_t return_pc) {
    host_services.runahead_abort("delete");
    char name[path_name_capacity], shown[path_name_capacity], lower[path_name_capacity];
    read_guest_string(cpu.a[0], name, sizeof name);
    printable_copy(name, shown, sizeof shown);
    log_message(1, "I$Delete '%s'", shown);
    lower_copy(name, lower, sizeof lower);
    if (!starts_with(lower, "/nvr/") || !nvr_name_valid(lower + 5)) return os9_error(E_PNNF, return_pc);
    uint32_t error = nvr_remove(lower + 5);
    return error ? os9_error(error, return_pc) : os9_ok(return_pc);
}

uint32_t sys_seek(uint32_t return_pc) {
    uint32_t number = cpu.d[0] & 0xFFFF;
    if (number >= uint32_t(path_capacity)) return os9_error(E_BPNum, return_pc);
    PathRecord& path = path_table[number];
    if (path.type == path_cd_file) cd_seek(path.cd_slot, cpu.d[1]);
    else if (path.type == path_nvr && path.nvr_file != 0) nvr_file_seek(path.nvr_file, cpu.d[1]);
    return os9_ok(return_pc);
}

static uint32_t read_call(uint32_t return_pc, int32_t line) {
    PathRecord* path = open_path_in_d0();
    if (!path) return os9_error(E_BPNum, return_pc);
    if (path->type == path_cd_file) {
        uint32_t n = 0;
        uint32_t error = cd_read(path->cd_slot, cpu.a[0], cpu.d[1], &n);
        if (error) return os9_error(error, return_pc);
        cpu.d[1] = n;
        return os9_ok(return_pc);
    }
    if (path->type == path_nvr && path->nvr_file != 0) {
        if (cpu.d[1] == 0) return os9_ok(return_pc);
        uint32_t n = nvr_file_read(path->nvr_file, cpu.a[0], cpu.d[1], line);
        if (n == 0) return os9_error(E_EOF, return_pc);
        cpu.d[1] = n;
        return os9_ok(return_pc);
    }
    return os9_error(E_EOF, return_pc);
}

uint32_t sys_read(uint32_t return_pc) { return read_call(return_pc, 0); }
uint32_t sys_readln(uint32_t return_pc) { return read_call(return_pc, 1); }

// The console: the bytes taken become log lines; a CR or LF ends a line and
// no other control character reaches the log.
static uint32_t console_write(uint32_t address, uint32_t count, int32_t line) {
    char text[console_text_limit + 1];
    int length = 0, lines = 0;
    uint32_t taken = 0;
    uint8_t previous = 0;
    while (taken < count && taken < console_text_limit) {
        uint8_t c = guest_read8(address + taken);
        taken++;
        if (c == 0x0D || c == 0x0A) {
            if (!(c == 0x0A && previous == 0x0D)) {
                text[length] = 0;
                log_message(1, "[console] %s", text);
                lines++;
                length = 0;
            }
        } else {
            text[length++] = c >= 0x20 && c < 0x7F ? char(c) : '?';
        }
        previous = c;
        if (line && c == 0x0D) break;
    }
    if (length > 0 || lines == 0) {
        text[length] = 0;
        log_message(1, "[console] %s", text);
    }
    return taken;
}

static uint32_t write_call(uint32_t return_pc, int32_t line) {
    PathRecord* path = open_path_in_d0();
    if (!path) return os9_error(E_BPNum, return_pc);
    if (path->type == path_nvr && path->nvr_file != 0) {
        uint32_t written = 0;
        uint32_t error = nvr_file_write(path->nvr_file, cpu.a[0], cpu.d[1], line, &written);
        if (error) return os9_error(error, return_pc);
        cpu.d[1] = written;
    } else if (path->type == path_console) {
        cpu.d[1] = console_write(cpu.a[0], cpu.d[1], line);
    }
    return os9_ok(return_pc);
}

uint32_t sys_write(uint32_t return_pc) { return write_call(return_pc, 0); }
uint32_t sys_writln(uint32_t return_pc) { return write_call(return_pc, 1); }

static uint32_t driver_result(uint32_t error, uint32_t return_pc) {
    return error ? os9_error(error, return_pc) : os9_ok(return_pc);
}

uint32_t sys_setstt(uint32_t return_pc) {
    PathRecord* path = open_path_in_d0();
    if (!path) return os9_error(E_BPNum, return_pc);
    uint32_t code = cpu.d[1] & 0xFFFF;
    switch (path->type) {
    case path_cd_file:
    case path_audio: {
        uint32_t error = path->type == path_cd_file ? cd_setstat(path->cd_slot, code) : audio_setstat(code);
        if (error) return os9_error(error, return_pc);
        return deliver_after(return_pc);
    }
    case path_video: return driver_result(ucm_setstat(code), return_pc);
    case path_pointer: return driver_result(ptr_setstat(code), return_pc);
    case path_nvr:
        if (code != SS_Opt && code != SS_Size) log_message(1, "SetStt %x on nvr path", code);
        return os9_ok(return_pc);
    default: return os9_ok(return_pc);
    }
}

static uint32_t nvr_getstat(const PathRecord& path, uint32_t code, uint32_t return_pc) {
    bool file = path.nvr_file != 0;
    if (code == SS_Opt) {
        guest_fill(cpu.a[0], 0, 128);
        return os9_ok(return_pc);
    }
    if (code == 0x43) {   // the free space
        cpu.d[2] = nvr_free_space();
        return os9_ok(return_pc);
    }
    if (file && code == SS_Size) {
        cpu.d[2] = nvr_file_size(path.nvr_file);
        return os9_ok(return_pc);
    }
    if (file && code == SS_Pos) {
        cpu.d[2] = nvr_file_position(path.nvr_file);
        return os9_ok(return_pc);
    }
    if (file && code == SS_EOF) {
        if (nvr_file_position(path.nvr_file) >= nvr_file_size(path.nvr_file)) return os9_error(E_EOF, return_pc);
        return os9_ok(return_pc);
    }
    log_message(1, "GetStt %x on nvr path", code);
    return os9_error(E_UnkSvc, return_pc);
}

uint32_t path_getstat(uint32_t number, uint32_t return_pc) {
    if (number >= uint32_t(path_capacity) || path_table[number].type == path_free)
        return os9_error(E_BPNum, return_pc);
    const PathRecord& path = path_table[number];
    uint32_t code = cpu.d[1] & 0xFFFF;
    switch (path.type) {
    case path_cd_file:
        if (code == SS_Size) {
            cpu.d[2] = cd_file_size(path.cd_slot);
            return os9_ok(return_pc);
        }
        if (code == SS_Pos) {
            cpu.d[2] = cd_tell(path.cd_slot);
            return os9_ok(return_pc);
        }
        if (code == SS_EOF) {
            if (cd_tell(path.cd_slot) >= cd_file_size(path.cd_slot)) return os9_error(E_EOF, return_pc);
            cpu.d[1] = 0;
            return os9_ok(return_pc);
        }
        return driver_result(cd_getstat(code), return_pc);
    case path_nvr: return nvr_getstat(path, code, return_pc);
    case path_video: return driver_result(ucm_getstat(code), return_pc);
    case path_pointer: return driver_result(ptr_getstat(code), return_pc);
    case path_audio: return driver_result(audio_getstat(code), return_pc);
    default:
        if (code == SS_Opt) {
            guest_fill(cpu.a[0], 0, 128);
            return os9_ok(return_pc);
        }
        if (code == SS_Ready) return os9_error(E_NotRdy, return_pc);
        return os9_error(E_UnkSvc, return_pc);
    }
}

uint32_t sys_getstt(uint32_t return_pc) { return path_getstat(cpu.d[0] & 0xFFFF, return_pc); }

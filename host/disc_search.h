// Finding the disc image: the CD-i image test, cue sheets, the automatic
// search, the open-file dialog and the launcher ini "qarvex.ini".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int disc_path_capacity = 1024;   // image paths: at most 1,023 characters

extern char ini_program_folder[512];   // the program folder as set_ini_path got it
extern char ini_path[600];             // "%s\qarvex.ini" beside the program

// Remembers the program folder and forms the launcher ini path.
void set_ini_path(const char* program_folder);

// 1 when the file is a regular file that carries the CD-i label "CD-I " at
// byte 37657 (sector 16 of a raw image of 2352-byte sectors), else 0; a FIFO
// or device is never opened for a read that could wait.
int32_t is_cdi_image(const char* path);

// The image a path names: for a ".cue" sheet the file of its first FILE line
// (beside the sheet), else the path itself. 0, or -1 when it does not fit `out`.
int32_t resolve_disc_path(const char* path, char* out, int32_t size);

// The first "*.bin" of the folder that passes the image test: 0 with its
// path, -1 when none does or the folder cannot be listed.
int32_t find_image_in_folder(const char* folder, char* out, int32_t size);

// find_disc_image with a path, saying why it names no image: -1 with a line
// for the player in `reason` that gives the path and the cause (not found,
// not a regular file, not a CD-i disc image, the cue sheet's line that named
// the image, or a sheet that names none).
int32_t check_disc_image(const char* path, char* out, int32_t size, char* reason, int32_t reason_size);

// With a path: the image it names, when it passes the image test. Without
// (null): the automatic search of the "rom" folders and folders from the
// current folder and then the program folder up to four levels up. 0 with the
// image path, else -1.
int32_t find_disc_image(const char* path, char* out, int32_t size);

// The folders the automatic search looks in, in its order.
std::vector<std::string> automatic_search_folders();

// The open-file dialog: 0 with the chosen path, -1 when cancelled.
int32_t choose_disc_image(char* out, int32_t size);

// The remembered image ("rom" of section "game"), joined to the program
// folder unless absolute: 0, or -1 when none is remembered.
int32_t ini_read_rom(char* out, int32_t size);
// Remembers an image, relative to the program folder when it lies inside it.
void ini_write_rom(const char* path);

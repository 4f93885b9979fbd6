// discbuild: writes CD-i disc images (a ".bin" of 2,352-byte Mode 2 sectors
// and a ".cue" sheet naming it) from a short text description. The output is
// the same byte for byte on every run and machine. Sectors nothing is written
// to are left as holes (the writer seeks past them), so a file placed far into
// the disc costs no space on a file system with sparse files.
//
// Description format: one statement per line; '#' starts a comment; words are
// separated by blanks; a word with blanks is "quoted" (escapes \" \\ \n \t \0).
// Numbers are decimal or 0x-hex.
//
//   game                the disc is the synthetic game's (before any file): in its
//                       real-time files data.rtr, pict.rtr and the music file
//                       every record ends on an end-of-record sector ('record',
//                       or 'sm' with eor, before each 'goto' and the 'end') and
//                       data sectors are Form 1, as the game's players and lists
//                       need; a description that breaks either is refused
//   label TEXT          the label's standard identifier (default "CD-I ")
//   volume TEXT         the volume identifier
//   image_size BYTES    cut or extend the .bin to exactly BYTES
//   patch LSN OFFSET HH HH ...
//                       overwrite bytes of sector LSN from user-data OFFSET
//                       (raw byte 24 + OFFSET) once everything else is laid out
//   dir NAME [at LSN]   a subdirectory of the current directory, up to "end"
//   file NAME [at LSN] [fnum N] [attr N] [size N]
//                       a plain file (Form 1 data sectors); its content up to "end":
//     bytes N [seed S]  N pattern bytes: byte i is discbuild_pattern_byte(S, i)
//     hex HH HH ...     literal bytes (words of hex digit pairs)
//     text TEXT         literal characters
//     include PATH      the bytes of a host file
//     module NAME PATH [exec N] [idata N] [irefs N] [mem N] [stack N]
//            [type N] [lang N] [attr N] [rev N] [edition N]
//                       an OS-9 program module, 4-byte aligned in the file: a
//                       0x48-byte header, the bytes of PATH (exec, idata and irefs
//                       are offsets into them), the name, the CRC
//     bumper [name NAME] [params NAME]
//                       the synthetic intro program and its parameter data
//                       module (bumper_module.h), 4-byte aligned in the file
//     vorn [name NAME] [attr N]
//                       the synthetic main game module for tests (vorn_module.h),
//                       4-byte aligned in the file
//   rtfile NAME [at LSN] [fnum N] [attr N] [size N]
//                       a real-time file of Mode 2 sectors, up to "end":
//     sectors COUNT [ch LIST] [sm FLAGS] [ci N] [fn N] [seed S] [include PATH]
//             [tone P[,Q]]
//                       COUNT sectors; their channels cycle through LIST
//                       ("0,1,4-6"; default 0) to interleave them; FLAGS are
//                       eor, video, audio, data, trigger, form2, rt, eof joined
//                       by '+', or a number (default data); fn defaults to the
//                       file's fnum. User data: Form 1 2,048 bytes, Form 2 2,324;
//                       byte i of file sector k is discbuild_pattern_byte(S + k, i)
//                       (S default 1), or the next bytes of PATH, or with tone
//                       (Form 2 audio sectors only) every sector
//                       discbuild_tone_sector(ci, P, Q): a square wave of period
//                       P samples (the left channel in stereo; Q the right one,
//                       P when not given; 0 is silence)
//     record COUNT ...  as sectors, with the end-of-record bit on the last one
//     skip COUNT        leave COUNT sectors of the file unwritten (zeros)
//     goto SECTOR       continue at that sector of the file (not backwards)
//   end                 closes the innermost dir, file or rtfile
//
// Layout: sectors 0-15 system area (zero data), 16 the disc label, 17 the
// label terminator, 18 the path table (one sector unless there are hundreds of
// directories), the root directory after it (19), then the subdirectories and
// files in description order, each at the next free sector unless placed with
// "at" (not below the root). A directory lists
// ".", "..", then its entries in description order; a plain file's size is its
// content's length, a real-time file's is its sectors (with skips) times 2,048,
// unless "size" says otherwise. The image ends with the last sector of any
// file, directory or patch. Sync, header and subheaders are written; EDC and ECC are 0.
#pragma once

#include <cstdint>
#include <string>

// Builds the disc `description` describes into bin_path and, unless cue_path
// is empty, a cue sheet naming the .bin by its bare file name. Host files the
// description names are relative to base_folder (empty: the current folder).
// true, or false with the reason ("line N: ...") in *error.
bool discbuild_write(const std::string& description, const std::string& base_folder, const std::string& bin_path,
                     const std::string& cue_path, std::string* error);

// The deterministic byte pattern of "bytes" and of real-time sector data.
uint8_t discbuild_pattern_byte(uint32_t seed, uint32_t index);

// The user data of a Form 2 audio sector of coding information `coding` (the
// subheader's byte: mono or stereo, 4-bit levels B and C or 8-bit level A)
// whose 18 sound groups decode, from any decoder state, to square waves:
// sample i of a channel of period P is +discbuild_tone_amplitude when
// 2 * (i mod P) < P and -discbuild_tone_amplitude otherwise, from the
// sector's first sample, at the coding's sample rate; period 0 is silence.
// Mono takes left_period (right_period must be 0). Every sound unit has
// filter 0 and range 0, so the decoded samples are the coded values
// themselves. A period that divides the sector's samples a channel
// (discbuild_tone_samples) continues unbroken into the next such sector.
// The 20 bytes after the groups are 0. false for a period of 1, or a right
// period for mono.
inline constexpr uint32_t discbuild_audio_sector_bytes = 2324;
inline constexpr int32_t discbuild_tone_amplitude = 4096;
bool discbuild_tone_sector(uint8_t coding, uint32_t left_period, uint32_t right_period,
                           uint8_t out[discbuild_audio_sector_bytes]);
// A channel's samples in one sector of that coding: 4,032 (4-bit mono),
// 2,016 (4-bit stereo, 8-bit mono) or 1,008 (8-bit stereo).
uint32_t discbuild_tone_samples(uint8_t coding);

// The format above, for the command's usage text.
extern const char discbuild_format_help[];

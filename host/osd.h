// On-screen messages: a short status line drawn over shown fields.
#pragma once

#include <cstdint>

inline constexpr int32_t osd_text_capacity = 64;
inline constexpr int32_t osd_message_fields = 150;

extern char osd_text[osd_text_capacity];
extern int32_t osd_fields_left;

// Sets the message (cut to 63 characters) for the next 150 shown fields and logs it.
void show_osd_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Draws the message into a shown field of 0x00RRGGBB pixels.
void draw_osd(uint32_t* pixels, int32_t width, int32_t height);
// host_services.draw_osd: the video driver's frame buffer.
void draw_video_osd();

// TEMPORARY: a blank field until the video driver provides `frame_buffer`;
// then video_frame_pixels() returns it and this file goes.
#include "host/present.h"

static uint32_t blank_field[field_width * field_height];

const uint32_t* video_frame_pixels() { return blank_field; }

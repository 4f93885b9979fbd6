// A reference model of the presenter's programs: what each pixel program
// computes, on textures held in memory, and the whole Direct3D presentation
// of a field built from them. The tests check the programs' arithmetic on it
// and compare the presenter's read-back with it.
#pragma once

#include <cstdint>
#include <vector>

struct FilterColor {
    double r, g, b;
};

// One texture level: width by height colours, row after row.
struct FilterLevel {
    int32_t width, height;
    std::vector<FilterColor> texels;
};

// A texture: level 0 and its mip levels (each a 2 by 2 average of the one above).
struct FilterTexture {
    std::vector<FilterLevel> levels;
};

// The constant block: rect, src, prm, uvx.
struct FilterConstants {
    double rect[4];
    double src[4];
    double prm[4];
    double uvx[4];
};

// 0x00RRGGBB pixels as a texture, with all mip levels when `mipmapped`.
FilterTexture filter_texture(const uint32_t* pixels, int32_t width, int32_t height, bool mipmapped);

double filter_cdist(FilterColor a, FilterColor b);
FilterColor filter_texel(const FilterTexture& t, int32_t level, int32_t x, int32_t y);
FilterColor filter_bilinear(const FilterTexture& t, int32_t level, double u, double v);

// The pixel programs at texture coordinate (u, v) and pixel position (x, y)
// (pixel centres at .5).
FilterColor filter_sharp(const FilterTexture& t, const FilterConstants& c, double u, double v);
FilterColor filter_psmain(const FilterTexture& t, const FilterConstants& c, double u, double v, double x, double y);
FilterColor filter_psxbr(const FilterTexture& t, const FilterConstants& c, double u, double v);
FilterColor filter_psdedither(const FilterTexture& t, const FilterConstants& c, double x, double y);
FilterColor filter_psrefine(const FilterTexture& t, const FilterConstants& c, double u, double v);

enum FilterProgram { program_psmain, program_psxbr, program_psdedither, program_psrefine };

// A target of 0x00RRGGBB pixels; draw_quad rasterises the rectangle of
// c.rect (pixel centres inside it) and stores each program result as 8-bit
// channels.
struct FilterTarget {
    int32_t width, height;
    std::vector<uint32_t> pixels;
};
void filter_draw(FilterTarget& target, const FilterTexture& t, const FilterConstants& c, FilterProgram program);

// The whole presentation of a field in a client area of w by h: aspect mode
// 0 to 3, and the filter as the configuration numbers it (HD: 0 and 1 the
// Cartoon filters, 2 to 5 the ordinary ones).
FilterTarget filter_present(const uint32_t* pixels, int32_t width, int32_t height, int32_t client_width,
                            int32_t client_height, int32_t aspect, int32_t filter, bool hd);

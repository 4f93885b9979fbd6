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

// The programs' constant block: rect (the target rectangle, x0 y0 x1 y1 in
// clip space), src (source width and height, destination width and height),
// prm (filter number, mip level, brightness, blur flag), uvx (texture origin
// and extent). The model computes in double, the presenter fills floats.
template <typename T>
struct FilterBlock {
    T rect[4];
    T src[4];
    T prm[4];
    T uvx[4];
};
using FilterConstants = FilterBlock<double>;

// The block of one draw: the one place both the model and the presenter fill it.
template <typename T>
FilterBlock<T> filter_constants(const T rect[4], const T uvx[4], double filter, double level, double brightness,
                                double blur, double destination_width, double destination_height,
                                double source_width, double source_height) {
    FilterBlock<T> c{};
    for (int i = 0; i < 4; i++) {
        c.rect[i] = rect[i];
        c.uvx[i] = uvx[i];
    }
    c.src[0] = T(source_width);
    c.src[1] = T(source_height);
    c.src[2] = T(destination_width);
    c.src[3] = T(destination_height);
    c.prm[0] = T(filter);
    c.prm[1] = T(level);
    c.prm[2] = T(brightness);
    c.prm[3] = T(blur);
    return c;
}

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

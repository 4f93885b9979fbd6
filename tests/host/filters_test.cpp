// The reference model of the presenter's pixel programs against the filters'
// edge cases, and of the whole presentation's layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/filters.h"

static std::vector<uint32_t> pattern(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (uint32_t& v : p) {
        seed = seed * 1103515245u + 12345u;
        v = (seed >> 8) & 0xFFFFFF;
    }
    return p;
}

static FilterConstants whole(double sw, double sh, double dw, double dh, double filter = 0) {
    FilterConstants c{};
    c.rect[0] = -1;
    c.rect[1] = 1;
    c.rect[2] = 1;
    c.rect[3] = -1;
    c.uvx[2] = c.uvx[3] = 1;
    c.src[0] = sw;
    c.src[1] = sh;
    c.src[2] = dw;
    c.src[3] = dh;
    c.prm[0] = filter;
    c.prm[2] = 1;
    return c;
}

// The block both the model and the presenter fill, in the layout the programs read.
TEST(FilterConstants, EachArgumentHasItsPlaceInTheBlock) {
    const float rect[4] = {-1, 1, 1, -1}, uvx[4] = {0, 0, 1, 1};
    FilterBlock<float> c = filter_constants(rect, uvx, 2, 3, 0.5, 1, 80, 60, 32, 24);
    FilterConstants expected = whole(32, 24, 80, 60, 2);
    expected.prm[1] = 3;
    expected.prm[2] = 0.5;
    expected.prm[3] = 1;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(c.rect[i], expected.rect[i]) << i;
        EXPECT_EQ(c.src[i], expected.src[i]) << i;
        EXPECT_EQ(c.prm[i], expected.prm[i]) << i;
        EXPECT_EQ(c.uvx[i], expected.uvx[i]) << i;
    }
}

static FilterTarget draw(const std::vector<uint32_t>& pixels, int32_t sw, int32_t sh, int32_t dw, int32_t dh,
                         FilterProgram program, double filter = 0) {
    FilterTexture t = filter_texture(pixels.data(), sw, sh, true);
    FilterTarget out{dw, dh, std::vector<uint32_t>(size_t(dw) * size_t(dh), 0xABCDEF)};
    filter_draw(out, t, whole(sw, sh, dw, dh, filter), program);
    return out;
}

TEST(Filters, ColourDistanceWeightsLumaAboveChroma) {
    EXPECT_NEAR(filter_cdist({1, 1, 1}, {0, 0, 0}), 48.0 / 61.0, 1e-12);
    EXPECT_NEAR(filter_cdist({0, 0, 0}, {1, 1, 1}), 48.0 / 61.0, 1e-12);
    double d = filter_cdist({0, 0, 1}, {0, 0, 0});
    EXPECT_NEAR(d, (48 * 0.114 + 7 * 0.5 + 6 * 0.081) / 61, 1e-12);
    EXPECT_EQ(filter_cdist({0.3, 0.4, 0.5}, {0.3, 0.4, 0.5}), 0.0);
}

TEST(Filters, SharpAtAnIntegerScaleIsPurePixelDoubling) {
    std::vector<uint32_t> src = pattern(8, 6, 7);
    for (int32_t scale : {2, 3}) {
        FilterTarget out = draw(src, 8, 6, 8 * scale, 6 * scale, program_psmain, 0);
        for (int32_t y = 0; y < out.height; y++)
            for (int32_t x = 0; x < out.width; x++)
                ASSERT_EQ(out.pixels[size_t(y * out.width + x)], src[size_t((y / scale) * 8 + x / scale)])
                    << scale << " at " << x << "," << y;
    }
}

TEST(Filters, SharpBlendsOnlyAtTheEdgeOfAFractionalScale) {
    // 2 texels to 5 pixels: scale 2.5, blocks of 2 and a blended middle pixel.
    std::vector<uint32_t> src = {0x000000, 0xFFFFFF};
    FilterTarget out = draw(src, 2, 1, 5, 1, program_psmain, 0);
    EXPECT_EQ(out.pixels[0], 0x000000u);
    EXPECT_EQ(out.pixels[1], 0x000000u);
    EXPECT_EQ(out.pixels[2], 0x808080u);
    EXPECT_EQ(out.pixels[3], 0xFFFFFFu);
    EXPECT_EQ(out.pixels[4], 0xFFFFFFu);
}

TEST(Filters, CrtLooksLikeSharpUpToAVerticalScaleOfTwoAndAHalf) {
    // No beam and no mask: the source line's sharp sample, which at an
    // integer vertical scale is sharp itself.
    std::vector<uint32_t> src = pattern(32, 24, 3);
    FilterTarget sharp = draw(src, 32, 24, 80, 48, program_psmain, 0);
    FilterTarget crt = draw(src, 32, 24, 80, 48, program_psmain, 2);
    EXPECT_EQ(crt.pixels, sharp.pixels);
    // At 2.5 exactly the strength is still 0: every pixel is its line's
    // centre sample, unmasked.
    FilterTexture t = filter_texture(src.data(), 32, 24, false);
    FilterConstants c = whole(32, 24, 80, 60, 2), s = whole(32, 24, 80, 60, 0);
    for (double v : {0.01, 0.3, 0.77})
        for (double x : {0.5, 1.5, 2.5}) {
            FilterColor got = filter_psmain(t, c, 0.41, v, x, 3.5);
            FilterColor centre = filter_psmain(t, s, 0.41, (std::floor(v * 24) + 0.5) / 24, x, 3.5);
            EXPECT_EQ(got.r, centre.r);
            EXPECT_EQ(got.g, centre.g);
            EXPECT_EQ(got.b, centre.b);
        }
    // Above it the beam and the mask change the picture.
    FilterTarget tall_sharp = draw(src, 32, 24, 80, 120, program_psmain, 0);
    FilterTarget tall_crt = draw(src, 32, 24, 80, 120, program_psmain, 2);
    EXPECT_NE(tall_crt.pixels, tall_sharp.pixels);
}

TEST(Filters, CrtMaskFollowsTheOutputColumnAtFullStrength) {
    // A flat grey at a vertical scale of 8 (full strength): the beam at the
    // line centre, then the mask by column.
    std::vector<uint32_t> src(4 * 2, 0x808080);
    FilterTexture t = filter_texture(src.data(), 4, 2, false);
    FilterConstants c = whole(4, 2, 12, 16, 2);
    double g = 128.0 / 255;
    double beam_gain = 1 + (1 * 1.35 - 1);   // d = 0 at the centre of a line
    FilterColor at0 = filter_psmain(t, c, 0.5, 0.25, 0.5, 4.0);
    FilterColor at1 = filter_psmain(t, c, 0.5, 0.25, 1.5, 4.0);
    EXPECT_NEAR(at0.r, std::fmin(1, g * beam_gain * 1.1), 1e-9);
    EXPECT_NEAR(at0.g, g * beam_gain * 0.85 * 1.1, 1e-9);
    EXPECT_NEAR(at1.g, std::fmin(1, g * beam_gain * 1.1), 1e-9);
    EXPECT_NEAR(at1.b, g * beam_gain * 0.85 * 1.1, 1e-9);
}

TEST(Filters, FlatAreasAreUnchangedByEveryProgram) {
    std::vector<uint32_t> flat(16 * 12, 0x4080C0);
    const struct {
        FilterProgram program;
        double filter;
        int32_t w, h;
    } cases[] = {
        {program_psmain, 0, 40, 30}, {program_psmain, 1, 40, 30},   {program_psmain, 3, 40, 30},
        {program_psxbr, 0, 48, 36},  {program_psdedither, 0, 16, 12}, {program_psrefine, 0, 16, 12},
    };
    for (const auto& c : cases) {
        FilterTarget out = draw(flat, 16, 12, c.w, c.h, c.program, c.filter);
        for (uint32_t p : out.pixels) ASSERT_EQ(p, 0x4080C0u) << c.program << " " << c.filter;
    }
}

TEST(Filters, DeditherEvensACloseCheckerboardAndKeepsAFarOne) {
    struct Case {
        uint32_t a, b;
        bool evened;
    };
    const Case cases[] = {
        {0x606060, 0x707070, true},    // close: one flat average
        {0x000000, 0xFFFFFF, false},   // far apart (cdist 0.35 or more)
        {0x404040, 0x404141, false},   // already equal by ceq: unchanged
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> board(10 * 10);
        for (int32_t y = 0; y < 10; y++)
            for (int32_t x = 0; x < 10; x++) board[size_t(y * 10 + x)] = (x + y) % 2 ? c.b : c.a;
        FilterTarget out = draw(board, 10, 10, 10, 10, program_psdedither);
        for (int32_t y = 1; y < 9; y++)
            for (int32_t x = 1; x < 9; x++) {
                uint32_t got = out.pixels[size_t(y * 10 + x)];
                if (c.evened)
                    ASSERT_EQ(got, 0x686868u) << x << "," << y;
                else
                    ASSERT_EQ(got, board[size_t(y * 10 + x)]) << x << "," << y;
            }
    }
}

TEST(Filters, XbrRoundsADiagonalEdgeButKeepsTheBlocksInside) {
    // A dark triangle below the diagonal: xBR blends the staircase corners.
    std::vector<uint32_t> src(8 * 8);
    for (int32_t y = 0; y < 8; y++)
        for (int32_t x = 0; x < 8; x++) src[size_t(y * 8 + x)] = x < y ? 0x202020 : 0xE0E0E0;
    FilterTarget xbr = draw(src, 8, 8, 64, 64, program_psxbr);
    FilterTarget sharp = draw(src, 8, 8, 64, 64, program_psmain, 0);
    EXPECT_NE(xbr.pixels, sharp.pixels);
    // Block centres far from the edge stay as the source.
    EXPECT_EQ(xbr.pixels[size_t(4 * 64 + 60)], 0xE0E0E0u);
    EXPECT_EQ(xbr.pixels[size_t(60 * 64 + 4)], 0x202020u);
}

TEST(Filters, RefineDarkensOutlinesAndSharpens) {
    // One dark pixel on a light field gets darker; its light neighbour lighter.
    std::vector<uint32_t> src(5 * 5, 0xC0C0C0);
    src[12] = 0x404040;
    FilterTarget out = draw(src, 5, 5, 5, 5, program_psrefine);
    EXPECT_LT(out.pixels[12] & 0xFF, 0x40u);
    EXPECT_GT(out.pixels[11] & 0xFF, 0xC0u);
}

TEST(Filters, BlurOfAFlatFieldIsItsColourTimesTheBrightness) {
    std::vector<uint32_t> flat(64 * 32, 0xC8641E);
    FilterTexture t = filter_texture(flat.data(), 64, 32, true);
    ASSERT_EQ(t.levels.size(), 7u);   // 64x32 down to 1x1
    EXPECT_EQ(t.levels[3].width, 8);
    EXPECT_EQ(t.levels[3].height, 4);
    FilterConstants c = whole(64, 32, 100, 100);
    c.prm[1] = 3;
    c.prm[2] = 0.5;
    c.prm[3] = 1;
    FilterColor b = filter_psmain(t, c, 0.3, 0.6, 10.5, 10.5);
    EXPECT_NEAR(b.r, 0xC8 / 255.0 * 0.5, 1e-9);
    EXPECT_NEAR(b.g, 0x64 / 255.0 * 0.5, 1e-9);
    EXPECT_NEAR(b.b, 0x1E / 255.0 * 0.5, 1e-9);
}

TEST(Filters, NearestAndBicubicKeepTexelCentres) {
    std::vector<uint32_t> src = pattern(6, 4, 11);
    FilterTarget nearest = draw(src, 6, 4, 18, 12, program_psmain, 3);
    for (int32_t y = 0; y < 12; y++)
        for (int32_t x = 0; x < 18; x++)
            ASSERT_EQ(nearest.pixels[size_t(y * 18 + x)], src[size_t((y / 3) * 6 + x / 3)]);
    // At scale 1 bicubic samples every texel at its centre: the source itself.
    FilterTarget same = draw(src, 6, 4, 6, 4, program_psmain, 1);
    EXPECT_EQ(same.pixels, src);
}

static uint32_t at(const FilterTarget& t, int32_t x, int32_t y) { return t.pixels[size_t(y * t.width + x)]; }

TEST(Filters, AspectModesPlaceThePictureAndTheBlurredBars) {
    std::vector<uint32_t> field(768 * 240, 0xFFFFFF);
    // Mode 0 in a window narrower than 4:3: bars above and below, black.
    FilterTarget narrow = filter_present(field.data(), 768, 240, 200, 300, 0, 2, true);
    EXPECT_EQ(at(narrow, 100, 10), 0u);
    EXPECT_EQ(at(narrow, 100, 150), 0xFFFFFFu);
    // Mode 0 in a wider window: side bars of the blurred picture at half brightness.
    FilterTarget wide = filter_present(field.data(), 768, 240, 320, 180, 0, 2, true);
    EXPECT_EQ(at(wide, 5, 90), 0x808080u);
    EXPECT_EQ(at(wide, 160, 90), 0xFFFFFFu);
    // Mode 1: the same picture with black side bars.
    FilterTarget plain = filter_present(field.data(), 768, 240, 320, 180, 1, 2, true);
    EXPECT_EQ(at(plain, 5, 90), 0u);
    // Modes 2 and 3 cover the whole client area.
    for (int32_t mode : {2, 3}) {
        FilterTarget cover = filter_present(field.data(), 768, 240, 320, 180, mode, 2, true);
        for (uint32_t p : cover.pixels) ASSERT_EQ(p, 0xFFFFFFu) << mode;
    }
}

TEST(Filters, ZoomCutsTheTopAndBottomOfAWideWindow) {
    // Rows of distinct colours: the zoomed picture in 16:9 loses the first rows.
    std::vector<uint32_t> field(768 * 240);
    for (int32_t y = 0; y < 240; y++)
        for (int32_t x = 0; x < 768; x++) field[size_t(y * 768 + x)] = uint32_t(y);
    FilterTarget zoom = filter_present(field.data(), 768, 240, 320, 180, 3, 5, true);   // nearest
    FilterTarget fit = filter_present(field.data(), 768, 240, 320, 240, 3, 5, true);
    EXPECT_GT(at(zoom, 160, 0), 0u);
    EXPECT_EQ(at(fit, 160, 0), 0u);
    EXPECT_EQ(at(fit, 160, 239), 239u);
}

TEST(Filters, PreHalvingTreatsADoubledFieldAsItsTrueWidth) {
    // A doubled field of one-texel stripes: halved, xBR sees 384 texels and the
    // picture matches the same drawing of the 384-wide field.
    std::vector<uint32_t> half = pattern(384, 240, 5), doubled(768 * 240);
    for (size_t i = 0; i < half.size(); i++) doubled[2 * i] = doubled[2 * i + 1] = half[i];
    FilterTarget a = filter_present(doubled.data(), 768, 240, 400, 300, 1, 0, true);
    FilterTarget b = filter_present(half.data(), 384, 240, 400, 300, 1, 0, true);
    EXPECT_EQ(a.pixels, b.pixels);
    // One odd pixel anywhere prevents it.
    doubled[768 * 239 + 767] ^= 0x010101;
    FilterTarget c = filter_present(doubled.data(), 768, 240, 400, 300, 1, 0, true);
    EXPECT_NE(c.pixels, b.pixels);
}

TEST(Filters, StandardConfigurationNumbersTheOrdinaryFiltersFromZero) {
    std::vector<uint32_t> field = pattern(768, 240, 9);
    for (int32_t f = 0; f < 4; f++) {
        FilterTarget hd = filter_present(field.data(), 768, 240, 160, 120, 1, f + 2, true);
        FilterTarget standard = filter_present(field.data(), 768, 240, 160, 120, 1, f, false);
        EXPECT_EQ(hd.pixels, standard.pixels) << f;
    }
}

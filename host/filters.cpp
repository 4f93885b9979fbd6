#include "host/filters.h"

#include <algorithm>
#include <cmath>

static double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
static FilterColor operator+(FilterColor a, FilterColor b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
static FilterColor operator-(FilterColor a, FilterColor b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
static FilterColor operator*(FilterColor a, double k) { return {a.r * k, a.g * k, a.b * k}; }
static FilterColor mix(FilterColor a, FilterColor b, double t) { return a + (b - a) * t; }
static FilterColor saturate(FilterColor a) { return {clamp01(a.r), clamp01(a.g), clamp01(a.b)}; }
static double luma(FilterColor c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

FilterTexture filter_texture(const uint32_t* pixels, int32_t width, int32_t height, bool mipmapped) {
    FilterTexture t;
    FilterLevel base{width, height, {}};
    base.texels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < base.texels.size(); i++) {
        uint32_t p = pixels[i];
        base.texels[i] = {((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0};
    }
    t.levels.push_back(base);
    while (mipmapped && (t.levels.back().width > 1 || t.levels.back().height > 1)) {
        const FilterLevel& up = t.levels.back();
        FilterLevel down{std::max(1, up.width / 2), std::max(1, up.height / 2), {}};
        down.texels.resize(size_t(down.width) * size_t(down.height));
        for (int32_t y = 0; y < down.height; y++)
            for (int32_t x = 0; x < down.width; x++) {
                FilterColor sum{0, 0, 0};
                for (int32_t dy = 0; dy < 2; dy++)
                    for (int32_t dx = 0; dx < 2; dx++) {
                        int32_t sx = std::min(up.width - 1, 2 * x + dx), sy = std::min(up.height - 1, 2 * y + dy);
                        sum = sum + up.texels[size_t(sy) * size_t(up.width) + size_t(sx)];
                    }
                down.texels[size_t(y) * size_t(down.width) + size_t(x)] = sum * 0.25;
            }
        t.levels.push_back(down);
    }
    return t;
}

double filter_cdist(FilterColor a, FilterColor b) {
    FilterColor d = a - b;
    double y = 0.299 * d.r + 0.587 * d.g + 0.114 * d.b;
    double u = -0.169 * d.r - 0.331 * d.g + 0.5 * d.b;
    double v = 0.5 * d.r - 0.419 * d.g - 0.081 * d.b;
    return (48 * std::fabs(y) + 7 * std::fabs(u) + 6 * std::fabs(v)) / 61;
}

FilterColor filter_texel(const FilterTexture& t, int32_t level, int32_t x, int32_t y) {
    const FilterLevel& l = t.levels[size_t(std::clamp(level, 0, int32_t(t.levels.size()) - 1))];
    x = std::clamp(x, 0, l.width - 1);
    y = std::clamp(y, 0, l.height - 1);
    return l.texels[size_t(y) * size_t(l.width) + size_t(x)];
}

FilterColor filter_bilinear(const FilterTexture& t, int32_t level, double u, double v) {
    const FilterLevel& l = t.levels[size_t(std::clamp(level, 0, int32_t(t.levels.size()) - 1))];
    double tx = u * l.width - 0.5, ty = v * l.height - 0.5;
    double bx = std::floor(tx), by = std::floor(ty);
    double fx = tx - bx, fy = ty - by;
    int32_t x = int32_t(bx), y = int32_t(by);
    FilterColor top = mix(filter_texel(t, level, x, y), filter_texel(t, level, x + 1, y), fx);
    FilterColor bottom = mix(filter_texel(t, level, x, y + 1), filter_texel(t, level, x + 1, y + 1), fx);
    return mix(top, bottom, fy);
}

FilterColor filter_sharp(const FilterTexture& t, const FilterConstants& c, double u, double v) {
    double uv[2] = {u, v}, at[2];
    for (int i = 0; i < 2; i++) {
        double ts = c.src[i], scale = c.src[2 + i] / ts, texel = uv[i] * ts;
        double pre = std::max(std::floor(scale), 1.0), fl = std::floor(texel), cd = texel - fl - 0.5;
        double rr = 0.5 - 0.5 / pre;
        double f = (cd - std::clamp(cd, -rr, rr)) * pre + 0.5;
        at[i] = (fl + f) / ts;
    }
    return filter_bilinear(t, 0, at[0], at[1]);
}

static FilterColor bicubic(const FilterTexture& t, const FilterConstants& c, double u, double v) {
    double uv[2] = {u, v}, pos[2][3], weight[2][3];
    for (int i = 0; i < 2; i++) {
        double ts = c.src[i], s = uv[i] * ts, t1 = std::floor(s - 0.5) + 0.5, f = s - t1;
        double w0 = f * (-0.5 + f * (1 - 0.5 * f)), w1 = 1 + f * f * (-2.5 + 1.5 * f);
        double w2 = f * (0.5 + f * (2 - 1.5 * f)), w3 = f * f * (-0.5 + 0.5 * f);
        double w12 = w1 + w2, o12 = w2 / w12;
        pos[i][0] = (t1 - 1) / ts;
        pos[i][1] = (t1 + o12) / ts;
        pos[i][2] = (t1 + 2) / ts;
        weight[i][0] = w0;
        weight[i][1] = w12;
        weight[i][2] = w3;
    }
    FilterColor sum{0, 0, 0};
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
            sum = sum + filter_bilinear(t, 0, pos[0][i], pos[1][j]) * (weight[0][i] * weight[1][j]);
    return saturate(sum);
}

static FilterColor crt(const FilterTexture& t, const FilterConstants& c, double u, double v, double x) {
    double ty = v * c.src[1], yc = std::floor(ty) + 0.5;
    FilterColor a = filter_sharp(t, c, u, yc / c.src[1]);
    double d = ty - yc;
    double lum = 0.3 * a.r + 0.6 * a.g + 0.1 * a.b;
    double width = 6.0 + (2.5 - 6.0) * lum;
    double beam = std::exp(-d * d * width * 4);
    double strength = clamp01((c.src[3] / c.src[1] - 2.5) / 4);
    FilterColor col = a * (1 + (beam * 1.35 - 1) * strength);
    int32_t m = int32_t(std::floor(x)) % 3;
    FilterColor mask = m == 0 ? FilterColor{1, 0.85, 0.85} : m == 1 ? FilterColor{0.85, 1, 0.85}
                                                                    : FilterColor{0.85, 0.85, 1};
    mask = FilterColor{1, 1, 1} + (mask - FilterColor{1, 1, 1}) * strength;
    FilterColor out{col.r * mask.r, col.g * mask.g, col.b * mask.b};
    return saturate(out * (1 + 0.1 * strength));
}

static FilterColor blur(const FilterTexture& t, const FilterConstants& c, double u, double v) {
    int32_t level = int32_t(c.prm[1]);
    double scale = std::pow(2.0, c.prm[1]);
    double stx = scale / c.src[0], sty = scale / c.src[1];
    FilterColor sum{0, 0, 0};
    double total = 0;
    for (int x = -2; x <= 2; x++)
        for (int y = -2; y <= 2; y++) {
            double k = std::exp(-double(x * x + y * y) / 4);
            sum = sum + filter_bilinear(t, level, u + x * stx, v + y * sty) * k;
            total += k;
        }
    return sum * (1 / total * c.prm[2]);
}

FilterColor filter_psmain(const FilterTexture& t, const FilterConstants& c, double u, double v, double x, double) {
    if (c.prm[3] > 0.5) return blur(t, c, u, v);
    switch (int32_t(c.prm[0])) {
    case 0: return filter_sharp(t, c, u, v);
    case 1: return bicubic(t, c, u, v);
    case 2: return crt(t, c, u, v, x);
    default:
        return filter_texel(t, 0, int32_t(std::floor(u * c.src[0])), int32_t(std::floor(v * c.src[1])));
    }
}

FilterColor filter_psxbr(const FilterTexture& t, const FilterConstants& c, double u, double v) {
    double px = u * c.src[0], py = v * c.src[1];
    int32_t ix = int32_t(std::floor(px)), iy = int32_t(std::floor(py));
    double fx = px - std::floor(px), fy = py - std::floor(py);
    auto L = [&](int32_t dx, int32_t dy) { return filter_texel(t, 0, ix + dx, iy + dy); };
    FilterColor E = L(0, 0);
    FilterColor col = filter_sharp(t, c, u, v);
    double scale = std::min(c.src[2] / c.src[0], c.src[3] / c.src[1]);
    double w = std::clamp(0.8 / scale, 0.02, 0.5);
    for (int k = 0; k < 4; k++) {
        int32_t sx = (k & 1) ? -1 : 1, sy = (k & 2) ? -1 : 1;
        double lx = sx > 0 ? fx : 1 - fx, ly = sy > 0 ? fy : 1 - fy;
        double along = lx + ly;
        if (!(along > 1.5 - w)) continue;
        FilterColor F = L(sx, 0), H = L(0, sy), I = L(sx, sy), C = L(sx, -sy), G = L(-sx, sy), D = L(-sx, 0),
                    B = L(0, -sy), F4 = L(2 * sx, 0), I4 = L(2 * sx, sy), H5 = L(0, 2 * sy), I5 = L(sx, 2 * sy);
        double wd1 = filter_cdist(E, C) + filter_cdist(E, G) + filter_cdist(I, F4) + filter_cdist(I, H5) +
                     4 * filter_cdist(H, F);
        double wd2 = filter_cdist(H, D) + filter_cdist(H, I5) + filter_cdist(F, I4) + filter_cdist(F, B) +
                     4 * filter_cdist(E, I);
        double ef = filter_cdist(E, F), eh = filter_cdist(E, H);
        if (wd1 < wd2 && !(ef < 0.04) && !(eh < 0.04)) {
            FilterColor nc = ef <= eh ? F : H;
            double s = clamp01((along - (1.5 - w)) / (2 * w));
            col = col + (nc - col) * (s * s * (3 - 2 * s));
        }
    }
    return col;
}

FilterColor filter_psdedither(const FilterTexture& t, const FilterConstants&, double x, double y) {
    int32_t px = int32_t(std::floor(x)), py = int32_t(std::floor(y));
    auto L = [&](int32_t dx, int32_t dy) { return filter_texel(t, 0, px + dx, py + dy); };
    FilterColor E = L(0, 0), A = L(-1, -1), B = L(0, -1), C = L(1, -1), D = L(-1, 0), F = L(1, 0), G = L(-1, 1),
                H = L(0, 1), I = L(1, 1);
    auto ceq = [](FilterColor a, FilterColor b) { return filter_cdist(a, b) < 0.04; };
    double eb = filter_cdist(E, B);
    bool board = ceq(E, A) && ceq(E, C) && ceq(E, G) && ceq(E, I) && ceq(B, D) && ceq(B, F) && ceq(B, H) &&
                 !(eb < 0.04) && eb < 0.35;
    return board ? (E + B) * 0.5 : E;
}

FilterColor filter_psrefine(const FilterTexture& t, const FilterConstants& c, double u, double v) {
    int32_t px = int32_t(std::floor(u * c.src[0])), py = int32_t(std::floor(v * c.src[1]));
    auto L = [&](int32_t dx, int32_t dy) { return filter_texel(t, 0, px + dx, py + dy); };
    FilterColor col = L(0, 0);
    FilterColor edges = L(-1, 0) + L(1, 0) + L(0, -1) + L(0, 1);
    FilterColor corners = L(-1, -1) + L(1, -1) + L(-1, 1) + L(1, 1);
    FilterColor b = edges * 0.1875 + corners * 0.0625;
    FilterColor r = col + (col - b) * 0.6;
    double d = luma(b) - luma(col);
    if (d > 0.06) r = r * (1 - std::min(d, 0.3) * 0.6);
    return saturate(r);
}

static uint32_t to_pixel(FilterColor c) {
    c = saturate(c);
    auto q = [](double v) { return uint32_t(std::floor(v * 255 + 0.5)); };
    return q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

void filter_draw(FilterTarget& target, const FilterTexture& t, const FilterConstants& c, FilterProgram program) {
    // Normalised device coordinates to pixels: x from -1 at 0 to 1 at width,
    // y from 1 at 0 to -1 at height.
    double x0 = (c.rect[0] + 1) / 2 * target.width, x1 = (c.rect[2] + 1) / 2 * target.width;
    double y0 = (1 - c.rect[1]) / 2 * target.height, y1 = (1 - c.rect[3]) / 2 * target.height;
    for (int32_t y = 0; y < target.height; y++) {
        double py = y + 0.5;
        if (py < std::min(y0, y1) || py >= std::max(y0, y1)) continue;
        for (int32_t x = 0; x < target.width; x++) {
            double px = x + 0.5;
            if (px < std::min(x0, x1) || px >= std::max(x0, x1)) continue;
            double u = c.uvx[0] + (px - x0) / (x1 - x0) * c.uvx[2];
            double v = c.uvx[1] + (py - y0) / (y1 - y0) * c.uvx[3];
            FilterColor out;
            switch (program) {
            case program_psmain: out = filter_psmain(t, c, u, v, px, py); break;
            case program_psxbr: out = filter_psxbr(t, c, u, v); break;
            case program_psdedither: out = filter_psdedither(t, c, px, py); break;
            default: out = filter_psrefine(t, c, u, v); break;
            }
            target.pixels[size_t(y) * size_t(target.width) + size_t(x)] = to_pixel(out);
        }
    }
}

static FilterTarget new_target(int32_t width, int32_t height) {
    return FilterTarget{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0)};
}

FilterTarget filter_present(const uint32_t* pixels, int32_t width, int32_t height, int32_t client_width,
                            int32_t client_height, int32_t aspect, int32_t filter, bool hd) {
    FilterTarget out = new_target(client_width, client_height);
    double cw = client_width, ch = client_height, W, H;
    if (aspect == 2) {
        W = cw;
        H = ch;
    } else if (aspect == 3 ? ch > cw * 3.0 / 4.0 : cw / ch > 4.0 / 3.0) {
        H = ch;
        W = ch * 4.0 / 3.0;
    } else {
        W = cw;
        H = cw * 3.0 / 4.0;
    }
    const double picture[4] = {-W / cw, H / ch, W / cw, -H / ch};
    const double whole[4] = {-1, 1, 1, -1};
    const double all[4] = {0, 0, 1, 1};
    FilterTexture frame = filter_texture(pixels, width, height, true);
    if (aspect == 0 && W < cw - 1) {
        double cover_w = cw, cover_h = cw * 3.0 / 4.0;
        if (ch > cw * 3.0 / 4.0) {
            cover_h = ch;
            cover_w = ch * 4.0 / 3.0;
        }
        const double uvx[4] = {(1 - cw / cover_w) / 2, (1 - ch / cover_h) / 2, cw / cover_w, ch / cover_h};
        int32_t level = std::min(int32_t(frame.levels.size()) - 1, 3);
        filter_draw(out, frame, filter_constants(whole, uvx, 0, level, 0.5, 1, cw, ch, width, height),
                    program_psmain);
    }
    if (hd && filter < 2) {
        std::vector<uint32_t> source(pixels, pixels + size_t(width) * size_t(height));
        if (width == 768 && height <= 480) {
            bool doubled = true;
            for (size_t i = 0; i < source.size() && doubled; i += 2) doubled = source[i] == source[i + 1];
            if (doubled) {
                std::vector<uint32_t> half(source.size() / 2);
                for (size_t i = 0; i < half.size(); i++) half[i] = source[2 * i];
                source = half;
                width = 384;
            }
        }
        FilterTexture current = filter_texture(source.data(), width, height, false);
        if (filter == 1) {
            FilterTarget dedithered = new_target(width, height);
            filter_draw(dedithered, current,
                        filter_constants(whole, all, 0, 0, 1, 0, width, height, width, height), program_psdedither);
            current = filter_texture(dedithered.pixels.data(), width, height, false);
            int32_t u = std::max(1, int32_t(W + 0.5)), v = std::max(1, int32_t(H + 0.5));
            FilterTarget upscaled = new_target(u, v);
            filter_draw(upscaled, current, filter_constants(whole, all, 0, 0, 1, 0, u, v, width, height),
                        program_psxbr);
            FilterTexture up = filter_texture(upscaled.pixels.data(), u, v, false);
            filter_draw(out, up, filter_constants(picture, all, 0, 0, 1, 0, u, v, u, v), program_psrefine);
        } else {
            filter_draw(out, current, filter_constants(picture, all, 0, 0, 1, 0, W, H, width, height), program_psxbr);
        }
    } else {
        double number = hd ? filter - 2 : filter;
        filter_draw(out, frame, filter_constants(picture, all, number, 0, 1, 0, W, H, width, height), program_psmain);
    }
    return out;
}

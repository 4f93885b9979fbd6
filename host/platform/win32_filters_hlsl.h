// The presenter's program source: the vertex program and the pixel programs
// of the filters. Written for every HLSL compiler the program meets, so no
// helper functions, no ternary operator, no frac, exp, smoothstep or
// SampleLevel, and no loops (some compilers get texture reads inside them
// wrong): repeated steps are macros, written out. A macro never passes its own
// parameters on to another macro; steps shared between programs are
// parameterless macros that read and write variables of fixed names.
// Every texel is read with Load (exactly level 0, or the blur's level), and
// linear filtering is done here, so the result does not depend on the
// sampler's level selection. Must match host/filters.cpp.
#pragma once

// Draws the rectangle and computes the pixels of the filters. vsmain turns ids 0 to 3 into corners
// (0,0), (1,0), (0,1) and (1,1) of rect; in psmain prm.w picks the bars' blur before prm.x is read
// as the filter. The macros communicate through variables of the expanding program:
// FILTER_VARIABLES must come first, and SHARP overwrites bl_uv, bl_level and bl_size before it
// expands BILINEAR. In SHARP a scale of 3 gives spre 3 and srr 1/3: offsets within 1/3 of a
// texel's centre stay flat, and at 0.5 the sample reaches the midpoint between two texels.
static const char filter_source[] = R"hlsl(
Texture2D tex : register(t0);
SamplerState sl : register(s0);
SamplerState sp : register(s1);
cbuffer C : register(b0) { float4 rect; float4 src; float4 prm; float4 uvx; };

struct VertexOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };

VertexOut vsmain(uint id : SV_VertexID) {
    VertexOut o;
    float2 c = float2(float(id & 1), float(id >> 1));
    o.pos = float4(rect.x + (rect.z - rect.x) * c.x, rect.y + (rect.w - rect.y) * c.y, 0.0, 1.0);
    o.uv = uvx.xy + c * uvx.zw;
    return o;
}

static const float3 KY = float3(0.299, 0.587, 0.114);
static const float3 KU = float3(-0.169, -0.331, 0.5);
static const float3 KV = float3(0.5, -0.419, -0.081);
#define CDIST(ca, cb) ((48.0 * abs(dot((ca) - (cb), KY)) + 7.0 * abs(dot((ca) - (cb), KU)) + 6.0 * abs(dot((ca) - (cb), KV))) / 61.0)
#define TEXEL(p) tex.Load(int3(clamp((p), int2(0, 0), int2(src.xy) - 1), 0)).rgb

// Linear filtering of level bl_level (its size bl_size) at bl_uv, clamped:
// bl_out.
#define BILINEAR { \
    float2 bt = bl_uv * bl_size - 0.5; \
    float2 bb = floor(bt); \
    float2 bf = bt - bb; \
    int2 bm = int2(bl_size) - 1; \
    int2 b0 = clamp(int2(bb), int2(0, 0), bm); \
    int2 b1 = clamp(int2(bb) + 1, int2(0, 0), bm); \
    float3 p00 = tex.Load(int3(b0.x, b0.y, bl_level)).rgb; \
    float3 p10 = tex.Load(int3(b1.x, b0.y, bl_level)).rgb; \
    float3 p01 = tex.Load(int3(b0.x, b1.y, bl_level)).rgb; \
    float3 p11 = tex.Load(int3(b1.x, b1.y, bl_level)).rgb; \
    bl_out = lerp(lerp(p00, p10, bf.x), lerp(p01, p11, bf.x), bf.y); }

// Sharp sampling at sh_uv: sh_out. Each texel a flat block of the integer
// part of the scale, only the remaining edge blended.
#define SHARP { \
    float2 sts = src.xy; \
    float2 ssc = src.zw / sts; \
    float2 stx = sh_uv * sts; \
    float2 spre = max(floor(ssc), float2(1.0, 1.0)); \
    float2 sfl = floor(stx); \
    float2 scd = stx - sfl - 0.5; \
    float2 srr = 0.5 - 0.5 / spre; \
    float2 sf = (scd - clamp(scd, -srr, srr)) * spre + 0.5; \
    bl_uv = (sfl + sf) / sts; bl_level = 0; bl_size = src.xy; \
    BILINEAR \
    sh_out = bl_out; }

// One tap of the side bars' blur at (tap_x, tap_y), and a row of five.
#define BLUR_TAP { \
    float k = pow(2.718281828459045, -(tap_x * tap_x + tap_y * tap_y) / 4.0); \
    bl_uv = uv + float2(tap_x, tap_y) * st; \
    BILINEAR \
    sum += bl_out * k; \
    total += k; }
#define BLUR_ROW \
    tap_x = -2.0; BLUR_TAP \
    tap_x = -1.0; BLUR_TAP \
    tap_x = 0.0; BLUR_TAP \
    tap_x = 1.0; BLUR_TAP \
    tap_x = 2.0; BLUR_TAP

// One row of the bicubic's linear samples at ty with weight wy.
#define BICUBIC_ROW \
    bl_uv = float2(tc0.x, ty); BILINEAR sum += bl_out * (w0.x * wy); \
    bl_uv = float2(tc1.x, ty); BILINEAR sum += bl_out * (w12.x * wy); \
    bl_uv = float2(tc2.x, ty); BILINEAR sum += bl_out * (w3.x * wy);

// The xBR blend toward the corner (sx, sy), on c.
#define XBR_CORNER { \
    float2 lp = fp; \
    if (sx < 0) lp.x = 1.0 - fp.x; \
    if (sy < 0) lp.y = 1.0 - fp.y; \
    float along = lp.x + lp.y; \
    if (along > 1.5 - w) { \
        float3 F = TEXEL(ip + int2(sx, 0)); \
        float3 H = TEXEL(ip + int2(0, sy)); \
        float3 I = TEXEL(ip + int2(sx, sy)); \
        float3 Cn = TEXEL(ip + int2(sx, -sy)); \
        float3 G = TEXEL(ip + int2(-sx, sy)); \
        float3 D = TEXEL(ip + int2(-sx, 0)); \
        float3 B = TEXEL(ip + int2(0, -sy)); \
        float3 F4 = TEXEL(ip + int2(2 * sx, 0)); \
        float3 I4 = TEXEL(ip + int2(2 * sx, sy)); \
        float3 H5 = TEXEL(ip + int2(0, 2 * sy)); \
        float3 I5 = TEXEL(ip + int2(sx, 2 * sy)); \
        float wd1 = CDIST(E, Cn) + CDIST(E, G) + CDIST(I, F4) + CDIST(I, H5) + 4.0 * CDIST(H, F); \
        float wd2 = CDIST(H, D) + CDIST(H, I5) + CDIST(F, I4) + CDIST(F, B) + 4.0 * CDIST(E, I); \
        float ef = CDIST(E, F); \
        float eh = CDIST(E, H); \
        if (wd1 < wd2 && ef >= 0.04 && eh >= 0.04) { \
            float3 nc = H; \
            if (ef <= eh) nc = F; \
            float t = saturate((along - (1.5 - w)) / (2.0 * w)); \
            c = c + (nc - c) * (t * t * (3.0 - 2.0 * t)); \
        } \
    } }

#define FILTER_VARIABLES \
    float2 bl_uv = float2(0.0, 0.0); \
    int bl_level = 0; \
    float2 bl_size = src.xy; \
    float3 bl_out = float3(0.0, 0.0, 0.0); \
    float2 sh_uv = uv; \
    float3 sh_out = float3(0.0, 0.0, 0.0);

float4 psmain(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    FILTER_VARIABLES
    float3 result = float3(0.0, 0.0, 0.0);
    if (prm.w > 0.5) {
        // The blurred side bars: 25 taps of a small mip level.
        bl_level = int(prm.y);
        float step_scale = pow(2.0, prm.y);
        bl_size = max(floor(src.xy / step_scale), float2(1.0, 1.0));
        float2 st = step_scale / src.xy;
        float3 sum = float3(0.0, 0.0, 0.0);
        float total = 0.0;
        float tap_x = 0.0;
        float tap_y = -2.0;
        BLUR_ROW
        tap_y = -1.0;
        BLUR_ROW
        tap_y = 0.0;
        BLUR_ROW
        tap_y = 1.0;
        BLUR_ROW
        tap_y = 2.0;
        BLUR_ROW
        result = sum / total * prm.z;
    } else {
        int f = int(prm.x);
        if (f == 0) {
            SHARP
            result = sh_out;
        } else if (f == 1) {
            // Catmull-Rom from nine linear samples.
            float2 ts = src.xy;
            float2 s = uv * ts;
            float2 t1 = floor(s - 0.5) + 0.5;
            float2 fr = s - t1;
            float2 w0 = fr * (-0.5 + fr * (1.0 - 0.5 * fr));
            float2 w1 = 1.0 + fr * fr * (-2.5 + 1.5 * fr);
            float2 w2 = fr * (0.5 + fr * (2.0 - 1.5 * fr));
            float2 w3 = fr * fr * (-0.5 + 0.5 * fr);
            float2 w12 = w1 + w2;
            float2 o12 = w2 / w12;
            float2 tc0 = (t1 - 1.0) / ts;
            float2 tc1 = (t1 + o12) / ts;
            float2 tc2 = (t1 + 2.0) / ts;
            float3 sum = float3(0.0, 0.0, 0.0);
            float ty = tc0.y;
            float wy = w0.y;
            BICUBIC_ROW
            ty = tc1.y;
            wy = w12.y;
            BICUBIC_ROW
            ty = tc2.y;
            wy = w3.y;
            BICUBIC_ROW
            result = saturate(sum);
        } else if (f == 2) {
            // CRT: beam by the source line's brightness, and a column mask.
            float ty = uv.y * src.y;
            float yc = floor(ty) + 0.5;
            sh_uv = float2(uv.x, yc / src.y);
            SHARP
            float3 a = sh_out;
            float d = ty - yc;
            float lum = dot(a, float3(0.3, 0.6, 0.1));
            float width = 6.0 + (2.5 - 6.0) * lum;
            float beam = pow(2.718281828459045, -d * d * width * 4.0);
            float strength = saturate((src.w / src.y - 2.5) / 4.0);
            float3 c = a * (1.0 + (beam * 1.35 - 1.0) * strength);
            int m = int(floor(pos.x)) % 3;
            float3 mask = float3(0.85, 0.85, 1.0);
            if (m == 0) {
                mask = float3(1.0, 0.85, 0.85);
            } else if (m == 1) {
                mask = float3(0.85, 1.0, 0.85);
            }
            mask = 1.0 + (mask - 1.0) * strength;
            result = saturate(c * mask * (1.0 + 0.1 * strength));
        } else {
            int2 np = int2(floor(uv * src.xy));
            result = TEXEL(np);
        }
    }
    return float4(result, 1.0);
}

float4 psxbr(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    FILTER_VARIABLES
    float2 ts = src.xy;
    float2 p = uv * ts;
    float2 pf = floor(p);
    int2 ip = int2(pf);
    float2 fp = p - pf;
    float3 E = TEXEL(ip);
    SHARP
    float3 c = sh_out;
    float scale = min(src.z / ts.x, src.w / ts.y);
    float w = clamp(0.8 / scale, 0.02, 0.5);
    int sx = 1;
    int sy = 1;
    XBR_CORNER
    sx = -1;
    XBR_CORNER
    sx = 1;
    sy = -1;
    XBR_CORNER
    sx = -1;
    XBR_CORNER
    return float4(c, 1.0);
}

float4 psdedither(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    int2 p = int2(floor(pos.xy));
    float3 E = TEXEL(p);
    float3 A = TEXEL(p + int2(-1, -1));
    float3 B = TEXEL(p + int2(0, -1));
    float3 Cn = TEXEL(p + int2(1, -1));
    float3 D = TEXEL(p + int2(-1, 0));
    float3 F = TEXEL(p + int2(1, 0));
    float3 G = TEXEL(p + int2(-1, 1));
    float3 H = TEXEL(p + int2(0, 1));
    float3 I = TEXEL(p + int2(1, 1));
    float eb = CDIST(E, B);
    bool board = CDIST(E, A) < 0.04 && CDIST(E, Cn) < 0.04 && CDIST(E, G) < 0.04 && CDIST(E, I) < 0.04 &&
                 CDIST(B, D) < 0.04 && CDIST(B, F) < 0.04 && CDIST(B, H) < 0.04 && eb >= 0.04 && eb < 0.35;
    float3 result = E;
    if (board) result = (E + B) * 0.5;
    return float4(result, 1.0);
}

float4 psrefine(float4 pos : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
    int2 p = int2(floor(uv * src.xy));
    float3 c = TEXEL(p);
    float3 edges = TEXEL(p + int2(-1, 0)) + TEXEL(p + int2(1, 0)) + TEXEL(p + int2(0, -1)) + TEXEL(p + int2(0, 1));
    float3 corners = TEXEL(p + int2(-1, -1)) + TEXEL(p + int2(1, -1)) + TEXEL(p + int2(-1, 1)) + TEXEL(p + int2(1, 1));
    float3 blur = edges * 0.1875 + corners * 0.0625;
    float3 r = c + (c - blur) * 0.6;
    float d = dot(blur, KY) - dot(c, KY);
    if (d > 0.06) r = r * (1.0 - min(d, 0.3) * 0.6);
    return float4(saturate(r), 1.0);
}
)hlsl";

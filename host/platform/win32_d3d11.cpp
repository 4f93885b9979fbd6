// The Direct3D 11 presenter: a flip-model swap chain on the window, the field
// as a mip-mapped texture, the aspect modes with blurred side bars, the
// ordinary filters in one pass and the Cartoon chain through render textures.
#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi.h>

#include <cstring>

#include "host/filters.h"
#include "host/platform/win32_filters_hlsl.h"
#include "host/platform/win32_internal.h"
#include "host/settings.h"
#include "runtime/machine/log.h"

// Uploads a frame of 32-bit pixels to the GPU and draws it as quads into the window's back buffer,
// scaled to the chosen aspect and filter. win32_gpu_init must succeed first; then
// win32_gpu_present runs once per frame, following window size changes by itself, and
// win32_gpu_shutdown lets everything go. All device objects live in file statics, so there is one
// presenter for one window and calls must not overlap. A result of -1 means the frame or the setup
// failed.
typedef HRESULT(WINAPI* CompileFunction)(LPCVOID, SIZE_T, LPCSTR, const D3D_SHADER_MACRO*, ID3DInclude*, LPCSTR,
                                         LPCSTR, UINT, UINT, ID3DBlob**, ID3DBlob**);

struct RenderTexture {
    ID3D11Texture2D* texture;
    ID3D11ShaderResourceView* view;
    ID3D11RenderTargetView* target;
    int32_t width, height;
};

using Constants = FilterBlock<float>;
// The constant buffer is created with this size and filled straight from the struct, and Direct3D
// wants constant buffer sizes in multiples of 16 bytes.
static_assert(sizeof(Constants) == 64);

static ID3D11Device* device;
static ID3D11DeviceContext* context;
static IDXGISwapChain* swap_chain;
static ID3D11RenderTargetView* backbuffer_view;
static ID3D11VertexShader* vsmain;
static ID3D11PixelShader* psmain;
static ID3D11PixelShader* psxbr;
static ID3D11PixelShader* psdedither;
static ID3D11PixelShader* psrefine;
static ID3D11Buffer* constant_buffer;
static ID3D11SamplerState* linear_sampler;
static ID3D11SamplerState* point_sampler;
// Size the back buffer was last given; win32_gpu_present compares it with the client area to
// notice a resize.
static int32_t swap_width, swap_height;

static ID3D11Texture2D* frame_texture;
static ID3D11ShaderResourceView* frame_view;
// Size of the current frame texture and its number of mip levels; all zero while there is no
// usable texture.
static int32_t frame_width, frame_height, frame_levels;

// Slot 0 takes the uploaded frame, slot 1 the psdedither result and slot 2 the psxbr result at
// output size.
static RenderTexture render_textures[3];
// Room for the largest frame present_cartoon halves: 768 by 480 becomes 384 by 480.
static uint32_t halving_buffer[384 * 480];

// Optional hook, skipped while null. It runs after the picture is drawn and before Present, and
// gets the client size in pixels.
void (*win32_gpu_before_present)(ID3D11Device*, ID3D11DeviceContext*, IDXGISwapChain*, int32_t, int32_t);

template <typename T>
static void release(T*& object) {
    // Clearing the pointer makes a second release harmless, so release_all can run after a setup
    // that stopped halfway.
    if (object) object->Release();
    object = nullptr;
}

// Both sides are at least 1, because a minimized window can report an empty area and
// win32_gpu_present divides by these values.
static void client_size(int32_t* width, int32_t* height) {
    RECT r = {0, 0, 0, 0};
    GetClientRect(main_window, &r);
    *width = r.right - r.left < 1 ? 1 : r.right - r.left;
    *height = r.bottom - r.top < 1 ? 1 : r.bottom - r.top;
}

static int32_t gpu_create_backbuffer_view() {
    ID3D11Texture2D* buffer = nullptr;
    if (FAILED(swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&buffer)))) return -1;
    HRESULT hr = device->CreateRenderTargetView(buffer, nullptr, &backbuffer_view);
    // GetBuffer added a reference. The view holds its own, and a leftover one here would make a
    // later ResizeBuffers fail.
    buffer->Release();
    return SUCCEEDED(hr) ? 0 : -1;
}

static HRESULT create_device(UINT buffers, DXGI_SWAP_EFFECT effect, int32_t width, int32_t height) {
    DXGI_SWAP_CHAIN_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.BufferCount = buffers;
    desc.BufferDesc.Width = UINT(width);
    desc.BufferDesc.Height = UINT(height);
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.OutputWindow = main_window;
    desc.SampleDesc.Count = 1;
    desc.Windowed = TRUE;
    desc.SwapEffect = effect;
    // Tried from first to last. The shaders are compiled for the 4_0 profiles, which the lowest of
    // these levels still runs.
    const D3D_FEATURE_LEVEL levels[3] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    return D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 3,
                                         D3D11_SDK_VERSION, &desc, &swap_chain, &device, nullptr, &context);
}

// Returns a blob the caller must release, or null after logging the reason. A null compiler takes
// the same failure path and logs "?" because there is no error text.
static ID3DBlob* compile(CompileFunction compiler, const char* entry, const char* target, bool main_pair) {
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    // The length comes from sizeof, so filter_source has to remain an array; a pointer would give
    // the size of the pointer instead.
    HRESULT hr = compiler ? compiler(filter_source, sizeof filter_source - 1, "present", nullptr, nullptr, entry,
                                     target, 0, 0, &code, &errors)
                          : E_FAIL;
    if (FAILED(hr) || !code) {
        const char* message = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "?";
        if (main_pair)
            log_message(1, "shader compile failed: %s", message);
        else
            log_message(1, "shader %s failed: %s", entry, message);
        release(errors);
        release(code);
        return nullptr;
    }
    release(errors);
    return code;
}

static int32_t create_pixel_program(CompileFunction compiler, const char* entry, bool main_pair,
                                    ID3D11PixelShader** program) {
    ID3DBlob* code = compile(compiler, entry, "ps_4_0", main_pair);
    if (!code) return -1;
    HRESULT hr = device->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, program);
    code->Release();
    return SUCCEEDED(hr) ? 0 : -1;
}

static int32_t create_programs() {
    // Kept between calls and the library is not unloaded, so a second initialization reuses the
    // pointer. After a failed lookup the next call tries again.
    static CompileFunction compiler;
    if (!compiler) {
        HMODULE library = LoadLibraryA("D3DCOMPILER_47.dll");
        if (library)
            compiler = reinterpret_cast<CompileFunction>(
                reinterpret_cast<void*>(GetProcAddress(library, "D3DCompile")));
    }
    ID3DBlob* code = compile(compiler, "vsmain", "vs_4_0", true);
    if (!code) return -1;
    HRESULT hr = device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &vsmain);
    code->Release();
    if (FAILED(hr)) return -1;
    // An early return leaves the programs already made in their statics; win32_gpu_init then frees
    // them through release_all.
    if (create_pixel_program(compiler, "psmain", true, &psmain) != 0) return -1;
    if (create_pixel_program(compiler, "psxbr", false, &psxbr) != 0) return -1;
    if (create_pixel_program(compiler, "psdedither", false, &psdedither) != 0) return -1;
    if (create_pixel_program(compiler, "psrefine", false, &psrefine) != 0) return -1;
    return 0;
}

static ID3D11SamplerState* create_sampler(D3D11_FILTER filter) {
    D3D11_SAMPLER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.Filter = filter;
    // Clamping keeps filters that read beside the edge from picking up pixels of the opposite
    // side.
    desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    desc.MaxAnisotropy = 1;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    desc.MinLOD = 0;
    // The zeroed descriptor would limit sampling to level 0, and the blurred background needs the
    // smaller mip levels.
    desc.MaxLOD = D3D11_FLOAT32_MAX;
    ID3D11SamplerState* sampler = nullptr;
    if (FAILED(device->CreateSamplerState(&desc, &sampler))) return nullptr;
    return sampler;
}

static void release_all() {
    for (RenderTexture& t : render_textures) {
        release(t.target);
        release(t.view);
        release(t.texture);
        // Zero sizes go with the null pointers, so the ensure functions build the textures anew
        // after another initialization.
        t.width = t.height = 0;
    }
    release(frame_view);
    release(frame_texture);
    frame_width = frame_height = frame_levels = 0;
    release(linear_sampler);
    release(point_sampler);
    release(constant_buffer);
    release(psrefine);
    release(psdedither);
    release(psxbr);
    release(psmain);
    release(vsmain);
    release(backbuffer_view);
    release(swap_chain);
    release(context);
    release(device);
}

static int32_t init_objects(int32_t width, int32_t height) {
    // Everything done through this interface is optional: a failed query only leaves the default
    // window handling and frame queue in place.
    IDXGIDevice1* dxgi_device = nullptr;
    if (SUCCEEDED(device->QueryInterface(__uuidof(IDXGIDevice1), reinterpret_cast<void**>(&dxgi_device)))) {
        IDXGIAdapter* adapter = nullptr;
        if (SUCCEEDED(dxgi_device->GetAdapter(&adapter))) {
            IDXGIFactory* factory = nullptr;
            if (SUCCEEDED(adapter->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory)))) {
                // The setting counts only on the factory the swap chain came from, hence the climb
                // from device to adapter to factory. It stops DXGI from reacting to Alt+Enter and
                // changing the window itself.
                factory->MakeWindowAssociation(main_window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
                factory->Release();
            }
            adapter->Release();
        }
        // At most one frame waits in the queue, which keeps the delay between input and picture
        // short.
        dxgi_device->SetMaximumFrameLatency(1);
        dxgi_device->Release();
    }
    if (gpu_create_backbuffer_view() != 0) return -1;
    if (create_programs() != 0) return -1;
    D3D11_BUFFER_DESC buffer;
    std::memset(&buffer, 0, sizeof buffer);
    buffer.ByteWidth = sizeof(Constants);
    buffer.Usage = D3D11_USAGE_DEFAULT;
    buffer.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    if (FAILED(device->CreateBuffer(&buffer, nullptr, &constant_buffer))) return -1;
    linear_sampler = create_sampler(D3D11_FILTER_MIN_MAG_MIP_LINEAR);
    point_sampler = create_sampler(D3D11_FILTER_MIN_MAG_MIP_POINT);
    if (!linear_sampler || !point_sampler) return -1;
    swap_width = width;
    swap_height = height;
    log_message(1, "renderer: Direct3D 11, %ux%u", unsigned(width), unsigned(height));
    return 0;
}

void win32_gpu_shutdown() {
    if (context) {
        // Unbinds views, shaders and buffers, so the pipeline holds no references to them when
        // release_all drops the file's own.
        context->ClearState();
        context->Flush();
    }
    release_all();
}

int32_t win32_gpu_init() {
    if (!main_window) return -1;
    int32_t width, height;
    client_size(&width, &height);
    // Flip-model swap chains need at least two buffers. Where the system refuses this effect, the
    // next line falls back to the older copying model with one.
    HRESULT hr = create_device(2, DXGI_SWAP_EFFECT(4) /* flip discard */, width, height);
    if (FAILED(hr)) hr = create_device(1, DXGI_SWAP_EFFECT_DISCARD, width, height);
    if (FAILED(hr)) {
        log_message(1, "Direct3D 11 unavailable (%08lx); using GDI", static_cast<unsigned long>(hr));
        release_all();
        return -1;
    }
    if (init_objects(width, height) != 0) {
        release_all();   // GDI takes over with nothing of this left behind
        return -1;
    }
    return 0;
}

// Clears shader slot 0, since a texture can't be read and drawn to at once. Callers must therefore
// set their source texture after this call, not before. The viewport is set along with the target
// because their sizes differ between passes.
static void gpu_bind_target(ID3D11RenderTargetView* target, int32_t width, int32_t height) {
    ID3D11ShaderResourceView* none = nullptr;
    context->PSSetShaderResources(0, 1, &none);
    context->OMSetRenderTargets(1, &target, nullptr);
    D3D11_VIEWPORT viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
    context->RSSetViewports(1, &viewport);
}

// One quad with the constant block of filter_constants (the reference model's arguments).
static void draw_quad(const float rect[4], const float uvx[4], double filter, double level, double brightness,
                      double blur, double destination_width, double destination_height, double source_width,
                      double source_height) {
    Constants c = filter_constants(rect, uvx, filter, level, brightness, blur, destination_width, destination_height,
                                   source_width, source_height);
    // The update is ordered with the draws, so several quads in one frame each see their own
    // constants.
    context->UpdateSubresource(constant_buffer, 0, nullptr, &c, 0, 0);
    // No vertex buffer is bound; the vertex shader has to make the four strip corners from the
    // constants and the vertex number.
    context->Draw(4, 0);
}

// Reuses the texture while the size matches. The renderable flag isn't compared, so a slot must be
// asked for with the same flag each time.
static int32_t render_texture_ensure(RenderTexture& t, int32_t width, int32_t height, bool renderable) {
    if (t.texture && t.width == width && t.height == height) return 0;
    release(t.target);
    release(t.view);
    release(t.texture);
    // Sizes stay zero until the end, so a creation that fails halfway can't pass for a match on
    // the next call.
    t.width = t.height = 0;
    D3D11_TEXTURE2D_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | (renderable ? D3D11_BIND_RENDER_TARGET : 0);
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &t.texture))) return -1;
    if (FAILED(device->CreateShaderResourceView(t.texture, nullptr, &t.view))) return -1;
    if (renderable && FAILED(device->CreateRenderTargetView(t.texture, nullptr, &t.target))) return -1;
    t.width = width;
    t.height = height;
    return 0;
}

static int32_t ensure_frame_texture(int32_t width, int32_t height) {
    if (frame_texture && frame_width == width && frame_height == height) return 0;
    release(frame_view);
    release(frame_texture);
    frame_width = frame_height = frame_levels = 0;
    D3D11_TEXTURE2D_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = 0;   // the full chain
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    // Generating mips needs both bind flags, although no pass here draws into this texture
    // directly.
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    desc.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &frame_texture))) return -1;
    if (FAILED(device->CreateShaderResourceView(frame_texture, nullptr, &frame_view))) return -1;
    // Reads back how many levels the driver made for the request of 0: a 640 by 480 frame gets 10,
    // from 640 down to 1.
    frame_texture->GetDesc(&desc);
    frame_width = width;
    frame_height = height;
    frame_levels = int32_t(desc.MipLevels);
    return 0;
}

// Left, top, right, bottom in clip coordinates, where y points up.
static const float whole_target[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
// Offset x and y, then width and height, as fractions of the texture.
static const float whole_texture[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Filter index 1 runs three passes: psdedither at frame size, psxbr to output size, then psrefine
// onto the back buffer. Otherwise psxbr draws there directly. W and H are the picture size in
// window pixels.
static int32_t present_cartoon(const uint32_t* pixels, int32_t width, int32_t height, const float picture[4],
                               double W, double H, int32_t client_width, int32_t client_height) {
    if (width == 768 && height <= 480) {
        bool doubled = true;
        // The frame counts as doubled only if every pixel pair matches, so A A B B becomes A B
        // while a single odd pair keeps the full width. The loop ends at the first mismatch.
        for (int32_t i = 0; i < width * height && doubled; i += 2) doubled = pixels[i] == pixels[i + 1];
        if (doubled) {
            for (int32_t i = 0; i < 384 * height; i++) halving_buffer[i] = pixels[2 * i];
            pixels = halving_buffer;
            width = 384;
        }
    }
    if (render_texture_ensure(render_textures[0], width, height, false) != 0) return -1;
    context->UpdateSubresource(render_textures[0].texture, 0, nullptr, pixels, UINT(width) * 4, 0);
    ID3D11ShaderResourceView* source = render_textures[0].view;
    float fw = float(width), fh = float(height);
    bool plus = filter_mode == 1;
    if (plus) {
        if (render_texture_ensure(render_textures[1], width, height, true) != 0) return -1;
        gpu_bind_target(render_textures[1].target, width, height);
        context->PSSetShaderResources(0, 1, &source);
        context->PSSetShader(psdedither, nullptr, 0);
        draw_quad(whole_target, whole_texture, 0, 0, 1, 0, fw, fh, fw, fh);
        source = render_textures[1].view;
    }
    // Rounds to whole pixels for the texture size, 853.33 to 853, and stays at 1 or more because
    // an empty texture can't be created.
    int32_t u = int32_t(W + 0.5), v = int32_t(H + 0.5);
    if (u < 1) u = 1;
    if (v < 1) v = 1;
    if (plus) {
        if (render_texture_ensure(render_textures[2], u, v, true) != 0) return -1;
        gpu_bind_target(render_textures[2].target, u, v);
        context->PSSetShaderResources(0, 1, &source);
        context->PSSetShader(psxbr, nullptr, 0);
        draw_quad(whole_target, whole_texture, 0, 0, 1, 0, float(u), float(v), fw, fh);
        // Changing the target first takes slot 2 off the output; while still bound there it could
        // not be set as a source.
        gpu_bind_target(backbuffer_view, client_width, client_height);
        context->PSSetShaderResources(0, 1, &render_textures[2].view);
        context->PSSetShader(psrefine, nullptr, 0);
        // Source and destination sizes are equal, as this pass refines the already scaled picture.
        draw_quad(picture, whole_texture, 0, 0, 1, 0, float(u), float(v), float(u), float(v));
    } else {
        gpu_bind_target(backbuffer_view, client_width, client_height);
        context->PSSetShaderResources(0, 1, &source);
        context->PSSetShader(psxbr, nullptr, 0);
        draw_quad(picture, whole_texture, 0, 0, 1, 0, float(W), float(H), fw, fh);
    }
    // Puts back the shader that was bound on entry, so the hook finds the same one as after an
    // ordinary filter.
    context->PSSetShader(psmain, nullptr, 0);
    return 0;
}

int32_t win32_gpu_present(const uint32_t* pixels, int32_t width, int32_t height) {
    if (!device || !main_window) return -1;
    if (width <= 0 || height <= 0) return -1;
    int32_t w, h;
    client_size(&w, &h);
    // A minimized window counts as success without drawing, so its tiny client size doesn't resize
    // the swap chain.
    if (IsIconic(main_window)) return 0;
    if (w != swap_width || h != swap_height) {
        // ResizeBuffers fails while anything still refers to the old buffers, so the view is both
        // released and unbound first. The arguments 0 and UNKNOWN keep the buffer count and
        // format.
        release(backbuffer_view);
        context->OMSetRenderTargets(0, nullptr, nullptr);
        if (FAILED(swap_chain->ResizeBuffers(0, UINT(w), UINT(h), DXGI_FORMAT_UNKNOWN, 0))) return -1;
        if (gpu_create_backbuffer_view() != 0) return -1;
        // Stored only after success, so a failed resize is tried again with the next frame.
        swap_width = w;
        swap_height = h;
    }
    if (ensure_frame_texture(width, height) != 0) return -1;
    // Done for the Cartoon filters too, since the side bars sample this texture. The upload must
    // precede GenerateMips, or the smaller levels would show the previous frame.
    context->UpdateSubresource(frame_texture, 0, nullptr, pixels, UINT(width) * 4, 0);
    context->GenerateMips(frame_view);

    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Gives the black bars and replaces old contents, which are undefined after a discarding
    // Present.
    context->ClearRenderTargetView(backbuffer_view, black);
    // Needed every frame, because a flip-model Present unbinds the back buffer.
    gpu_bind_target(backbuffer_view, w, h);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    context->IASetInputLayout(nullptr);
    context->VSSetShader(vsmain, nullptr, 0);
    context->PSSetShader(psmain, nullptr, 0);
    context->VSSetConstantBuffers(0, 1, &constant_buffer);
    context->PSSetConstantBuffers(0, 1, &constant_buffer);
    ID3D11SamplerState* samplers[2] = {linear_sampler, point_sampler};
    context->PSSetSamplers(0, 2, samplers);
    context->PSSetShaderResources(0, 1, &frame_view);

    double cw = w, ch = h, W, H;
    int32_t mode = settings_index(aspect_mode, aspect_mode_count);
    // Mode 2 stretches to the window. The others keep 4:3: mode 3 fills the window and lets the
    // excess fall outside, the rest fit inside. At 1920 by 1080, mode 3 gives 1920 by 1440 and
    // mode 0 gives 1440 by 1080.
    if (mode == 2) {
        W = cw;
        H = ch;
    } else if (mode == 3 ? ch > cw * 3.0 / 4.0 : cw / ch > 4.0 / 3.0) {
        H = ch;
        W = ch * 4.0 / 3.0;
    } else {
        W = cw;
        H = cw * 3.0 / 4.0;
    }
    // Centred on the clip-space origin: 1440 of 1920 pixels runs from -0.75 to 0.75. Values beyond
    // 1, as in mode 3, are cut off by the viewport.
    const float picture[4] = {float(-W / cw), float(H / ch), float(W / cw), float(-H / ch)};

    // Only mode 0 fills side bars, and only if they total more than one pixel; bars above and
    // below stay black.
    if (mode == 0 && W < cw - 1) {
        double cover_w = cw, cover_h = cw * 3.0 / 4.0;
        if (ch > cw * 3.0 / 4.0) {
            cover_h = ch;
            cover_w = ch * 4.0 / 3.0;
        }
        // Picks the centred part of the frame that covers the window. For 1920 by 1080 the cover
        // is 1920 by 1440, so the offset is 0 and 0.125 and the extent 1 and 0.75.
        const float uvx[4] = {float((1.0 - cw / cover_w) / 2.0), float((1.0 - ch / cover_h) / 2.0),
                              float(cw / cover_w), float(ch / cover_h)};
        // Level 3 is an eighth of the frame size, which softens the background cheaply; tiny
        // frames with fewer levels use their last one.
        int32_t level = frame_levels - 1 < 3 ? frame_levels - 1 : 3;
        draw_quad(whole_target, uvx, 0, level, 0.5, 1, w, h, frame_width, frame_height);
    }

    int32_t filter = settings_index(filter_mode, filter_count);
    // With QARVEX_HD the first two indexes are the Cartoon filters, so the ordinary ones shift
    // down by two: index 2 becomes filter 0.
    if (QARVEX_HD && filter < 2) {
        if (present_cartoon(pixels, width, height, picture, W, H, w, h) != 0) return -1;
    } else {
        int32_t number = QARVEX_HD ? filter - 2 : filter;
        draw_quad(picture, whole_texture, number, 0, 1, 0, W, H, frame_width, frame_height);
    }
    if (win32_gpu_before_present) win32_gpu_before_present(device, context, swap_chain, w, h);
    // Interval 0 doesn't wait for the vertical blank, so this call does not pace the frames.
    if (FAILED(swap_chain->Present(0, 0))) return -1;
    return 0;
}

// The host's share of one headless field: presenting it (with a frame dump
// every 60th field), the input poll with a script and random input, and one
// field of sound into a WAV dump. Prints fields per second.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/input.h"
#include "host/options.h"
#include "host/platform/platform.h"
#include "host/present.h"
#include "host/sound.h"

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int fields = quick ? 120 : 12000;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "qarvex_host_field_bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::snprintf(saves_dir, sizeof saves_dir, "%s", dir.string().c_str());
    platform = headless_platform();
    host_options.headless = 1;
    host_options.dump_every = 60;
    host_options.fuzz_seed = 99;
    parse_input_script("100:1:50,300R,500:B");
    wav_dump_open((dir / "bench.wav").string().c_str());

    std::vector<uint32_t> field(size_t(field_width) * field_height);
    for (size_t i = 0; i < field.size(); i++) field[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    std::vector<int16_t> sound(735 * 2);
    for (size_t i = 0; i < sound.size(); i++) sound[i] = int16_t(i * 37);

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < fields; i++) {
        present_field(field.data(), field_width, field_height);
        poll_input();
        audio_out_submit(sound.data(), 735);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    wav_dump_finish();
    std::printf("host field work: %d fields in %.3f s, %.0f fields per second (a dump every 60th)\n", fields,
                seconds, fields / seconds);
    std::filesystem::remove_all(dir);
    return 0;
}

#include "host/wiring.h"

#include "host/input.h"
#include "host/log.h"
#include "host/osd.h"
#include "host/platform/platform.h"
#include "host/present.h"
#include "host/run_ahead.h"
#include "host/save_state.h"
#include "host/smooth_motion.h"
#include "host/sound.h"

void wire_player_services(HostServices& services) {
    services.service_state_request = service_state_request;
    services.run_ahead = run_ahead;
    services.runahead_abort = runahead_abort;
    services.runahead_field_mode = runahead_field_mode;
    services.runahead_cooldown_tick = runahead_cooldown_tick;
    services.runahead_field_done = runahead_field_done;
    services.smooth_begin_blit = smooth_begin_blit;
    services.smooth_end_blit = smooth_end_blit;
    services.smooth_record_write = smooth_record_write;
    services.smooth_begin_field = smooth_begin_field;
    services.smooth_plane_flip = smooth_plane_flip;
    services.smooth_undo = smooth_undo;
}

HostServices host_wiring() {
    HostServices services = default_host_services();
    wire_player_services(services);
    services.log_line = host_log_line;
    services.fatal_report = host_fatal_report;
    services.draw_osd = draw_video_osd;
    services.nvr_write_failed = [] { show_osd_message("SAVE FAILED"); };
    services.present_field = present_video_field;
    services.field_pixels_wanted = video_field_pixels_wanted;
    services.poll_input = poll_input;
    services.audio_out_open = audio_out_open;
    services.audio_out_submit = audio_out_submit;
    services.replace_file = [](const char* from, const char* to) { return platform.replace_file(from, to); };
    services.exit_program = [](int32_t status) { platform.exit_process(status); };
    services.open_regular_file = [](const char* path, const char* mode, const char** reason) {
        return platform.open_regular_file(path, mode, reason);
    };
    services.seek_file = [](std::FILE* file, uint64_t offset) { return platform.seek_file(file, offset); };
    services.file_length = [](std::FILE* file) { return platform.file_length(file); };
    return services;
}

/*
 * Moves the settings record between memory and its file, and reads or changes single flags in it.
 * Loading opens the file only when it already held bytes; otherwise the first save opens it. A bad
 * index is reported and leaves the record as it was.
 */
#include "config.h"

#include <cstdio>
#include <string>

namespace {

constexpr std::int64_t CONFIG_FILE_SIZE = 4;

// True, after saying so on standard output, when index names no byte of the
// record.
bool report_bad_index(int index) {
    if (index < 0 || index >= static_cast<int>(config_record{}.size())) {
        std::printf("Index out of bounds\n");
        return true;
    }
    return false;
}

} // namespace

void set_config_defaults(config_record &record) {
    record = {1, 0, 1, 0};
}

std::uint8_t get_config_flag(const config_record &record, int index) {
    if (report_bad_index(index)) {
        return 0;
    }
    return record[static_cast<std::size_t>(index)] == 1 ? 1 : 0;
}

void set_config_flag(config_record &record, int index, std::uint8_t on) {
    if (report_bad_index(index)) {
        return;
    }
    record[static_cast<std::size_t>(index)] = on != 0 ? 1 : 0;
}

void load_config(data_file *file, config_record &record, const config_record &defaults) {
    if (file->absent_or_empty == 0 && file->status.size != CONFIG_FILE_SIZE) {
        file_size_error(file, std::to_string(CONFIG_FILE_SIZE));
    }
    if (file->absent_or_empty != 0) {
        record = defaults;
        return;
    }
    open_data_file(file);
    read_from_file(file, record.data(), CONFIG_FILE_SIZE);
}

void save_config(data_file *file, const config_record &record) {
    if (file->absent_or_empty != 0) {
        open_data_file(file);
        // Cleared so that a later save writes through this open stream instead of opening the file
        // again.
        file->absent_or_empty = 0;
    }
    // A load leaves the position at 4; without this the record would land in bytes 4 to 7.
    seek_through_file(file, 0);
    write_to_file(file, record.data(), CONFIG_FILE_SIZE);
}

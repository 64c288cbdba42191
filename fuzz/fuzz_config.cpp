// Arbitrary 4-byte settings files and sequences of toggles, loaded, changed
// and saved as zkcfg does: untouched bytes come back as loaded, toggled ones
// as 0 or 1.
#include "config.h"
#include "file.h"
#include "scratch.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string path = scratch_path("config");
    if (size < 4) {
        return 0;
    }
    const std::vector<std::uint8_t> before(data, data + 4);
    write_whole_file(path, before);

    config_record defaults{};
    set_config_defaults(defaults);
    data_file *file = create_data_file(path.c_str());
    config_record record{};
    load_config(file, record, defaults);
    std::array<std::size_t, 4> toggles{};
    for (std::size_t step = 4; step < size; ++step) {
        const int index = data[step] % 3; // the three settings with a menu entry
        set_config_flag(record, index, get_config_flag(record, index) != 0 ? 0 : 1);
        ++toggles[static_cast<std::size_t>(index)];
    }
    save_config(file, record);
    close_data_file(file);

    const std::vector<std::uint8_t> after = read_whole_file(path);
    require(after.size() == 4, "the file stays 4 bytes long");
    for (std::size_t index = 0; index < 4; ++index) {
        if (toggles[index] == 0) {
            require(after[index] == before[index], "an untouched byte comes back as loaded");
        } else {
            const bool was_on = before[index] == 1;
            const bool flipped = toggles[index] % 2 == 1;
            require(after[index] == (was_on != flipped ? 1 : 0),
                    "a toggled byte is 0 or 1, as the toggles left it");
        }
    }
    return 0;
}

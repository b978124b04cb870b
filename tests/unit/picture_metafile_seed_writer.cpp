// Writes the metafile fixtures as fuzz seeds: picture_metafile_seed_writer <fuzz/seeds folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "picture_metafile_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seeds folder>\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    auto write = [&](const char* target, const auto& fixtures) {
        fs::path dir = fs::path(argv[1]) / target;
        fs::create_directories(dir);
        for (const auto& [name, bytes] : fixtures) {
            std::ofstream out(dir / (name + (target[5] == 'e' ? ".emf" : ".wmf")), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    };
    write("fuzz_emf", metafile_fixtures::emf_fixtures());
    write("fuzz_wmf", metafile_fixtures::wmf_fixtures());
    for (const auto& [name, bytes] : metafile_fixtures::costly_seed_fixtures()) {
        fs::path file = fs::path(argv[1]) / (name.ends_with(".emf") ? "fuzz_emf" : "fuzz_wmf") / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}

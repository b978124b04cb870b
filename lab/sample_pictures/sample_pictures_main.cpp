// lumivar-sample-pictures FOLDER: writes the laboratory's three sample pictures into FOLDER,
// making it first if need be.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "sample_pictures/sample_pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        std::fprintf(stderr, "lumivar-sample-pictures: cannot make %s: %s\n", argv[1],
                     error.message().c_str());
        return 1;
    }
    const std::string failed = lab::write_sample_pictures(argv[1]);
    if (!failed.empty()) {
        std::fprintf(stderr, "lumivar-sample-pictures: cannot write %s\n", failed.c_str());
        return 1;
    }
    return 0;
}

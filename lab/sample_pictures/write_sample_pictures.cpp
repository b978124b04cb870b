#include <filesystem>

#include "sample_pictures/sample_pictures.h"

namespace lab {

std::string write_sample_pictures(const std::string& folder) {
    for (const SamplePicture& picture : SAMPLE_PICTURES) {
        const std::string path = (std::filesystem::path(folder) / picture.file_name).string();
        if (!write_sample_image(picture.make(), path)) return path;
    }
    return {};
}

}  // namespace lab

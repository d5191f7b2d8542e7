// PNG screenshots through libpng's simplified write interface.
#include "host/png.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace host {

bool write_png(const platform::Frame& frame, const std::string& path, std::string& error) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != size_t(frame.width) * size_t(frame.height)) {
        error = "screenshot " + path + ": the screen has no picture to write";
        return false;
    }
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        uint32_t p = frame.pixels[i];
        rgb[3 * i] = uint8_t(p >> 16);
        rgb[3 * i + 1] = uint8_t(p >> 8);
        rgb[3 * i + 2] = uint8_t(p);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(frame.width);
    image.height = png_uint_32(frame.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        error = "screenshot " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool write_screenshot(const platform::Machine& machine, const std::string& path,
                      std::string& error) {
    platform::Frame frame;
    machine.scan_out(frame);
    return write_png(frame, path, error);
}

}  // namespace host

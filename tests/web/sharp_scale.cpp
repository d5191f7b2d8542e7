// The window's sharp scaler (host/scaling.h, --scale sharp) as a command, for the page's
// tests to hold the page's display to: a picture's RGBA bytes scaled onto a display of the
// given size, as the window draws it there (the 4:3 screen area, black around it).
//
//   sharp_scale IN.rgba FRAME_W FRAME_H DISPLAY_W DISPLAY_H OUT.rgba
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/scaling.h"
#include "platform/machine.h"

namespace {

bool read_all(const char* path, std::vector<uint8_t>& bytes, size_t count) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    bytes.resize(count);
    const size_t got = std::fread(bytes.data(), 1, count, file);
    std::fclose(file);
    return got == count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: sharp_scale IN.rgba FRAME_W FRAME_H DISPLAY_W DISPLAY_H OUT.rgba\n");
        return 2;
    }
    const int fw = std::atoi(argv[2]), fh = std::atoi(argv[3]);
    const int dw = std::atoi(argv[4]), dh = std::atoi(argv[5]);
    if (fw <= 0 || fh <= 0 || dw <= 0 || dh <= 0 || dw > host::MAX_WINDOW_SIDE ||
        dh > host::MAX_WINDOW_SIDE) {
        std::fprintf(stderr, "sharp_scale: bad sizes\n");
        return 2;
    }
    std::vector<uint8_t> in;
    if (!read_all(argv[1], in, size_t(fw) * size_t(fh) * 4)) {
        std::fprintf(stderr, "sharp_scale: cannot read %dx%d RGBA pixels from %s\n", fw, fh, argv[1]);
        return 1;
    }
    platform::Frame frame;
    frame.width = fw;
    frame.height = fh;
    frame.pixels.resize(size_t(fw) * size_t(fh));
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        frame.pixels[i] = uint32_t(in[4 * i]) << 16 | uint32_t(in[4 * i + 1]) << 8 | in[4 * i + 2];
    }
    std::vector<uint32_t> surface(size_t(dw) * size_t(dh), 0);
    host::SharpScratch scratch;
    host::scale_sharp(frame, nullptr, surface.data(), dw,
                      host::picture_area(host::ScaleMode::SHARP, dw, dh, fw, fh), scratch);
    std::vector<uint8_t> out(surface.size() * 4);
    for (size_t i = 0; i < surface.size(); ++i) {
        out[4 * i] = uint8_t(surface[i] >> 16);
        out[4 * i + 1] = uint8_t(surface[i] >> 8);
        out[4 * i + 2] = uint8_t(surface[i]);
        out[4 * i + 3] = 255;
    }
    FILE* file = std::fopen(argv[6], "wb");
    bool written = file && std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (file) written = std::fclose(file) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "sharp_scale: cannot write %s\n", argv[6]);
        return 1;
    }
    return 0;
}

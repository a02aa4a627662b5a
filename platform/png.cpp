// Frames as indexed-colour PNG files: palette indices and the DAC, exactly.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/devices.h"
#include "platform/png_quiet.h"
#include "platform/replace_file.h"

namespace pc {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool write_png(const std::string& path, const Frame& frame, const std::vector<PngChunk>& chunks) {
    const auto bad_type = [](const PngChunk& c) {
        return c.type.size() != 4 || !std::all_of(c.type.begin(), c.type.end(), [](char l) {
                   return (l >= 'a' && l <= 'z') || (l >= 'A' && l <= 'Z');
               });
    };
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != size_t(frame.width) * size_t(frame.height) ||
        std::any_of(chunks.begin(), chunks.end(), bad_type)) {
        errno = EINVAL;
        return false;
    }
    ReplaceFile out;
    if (int why = replace_begin(out, path); why != 0) {
        errno = why;
        return false;
    }
    auto give_up = [&out](int cause) {
        replace_abandon(out);
        errno = cause != 0 ? cause : EIO;
        return false;
    };
    File file(::fdopen(out.fd, "wb"));
    if (!file) return give_up(errno);
    out.fd = -1;  // closed with its stream
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        const int cause = errno;  // the failed write's, for the caller to name
        png_destroy_write_struct(&png, &info);
        file.reset();
        return give_up(cause);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = dac_to_8bit(frame.dac[3 * i]);
        palette[i].green = dac_to_8bit(frame.dac[3 * i + 1]);
        palette[i].blue = dac_to_8bit(frame.dac[3 * i + 2]);
    }
    png_set_PLTE(png, info, palette, 256);
    std::vector<png_unknown_chunk> extra(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        std::memcpy(extra[i].name, chunks[i].type.c_str(), 5);
        // libpng copies the data, and only reads it.
        extra[i].data = const_cast<png_byte*>(chunks[i].data.data());
        extra[i].size = chunks[i].data.size();
        extra[i].location = PNG_HAVE_PLTE;
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, extra[i].name, 1);
    }
    if (!extra.empty()) png_set_unknown_chunks(png, info, extra.data(), int(extra.size()));
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        png_write_row(png, frame.pixels.data() + size_t(y) * frame.width);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file.release()) != 0) return give_up(errno);
    // Flushed, and renamed over the target.
    if (int why = replace_commit(out); why != 0) {
        errno = why;
        return false;
    }
    return true;
}

bool read_png(const std::string& path, Frame& frame) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (type != PNG_COLOR_TYPE_PALETTE || depth != 8 || w > 16384 || h > 16384 ||
        !png_get_PLTE(png, info, &colours, &count)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Frame f;
    f.width = int(w);
    f.height = int(h);
    f.pixels.resize(size_t(w) * h);
    for (int i = 0; i < count && i < 256; ++i) {
        f.dac[3 * i] = colours[i].red >> 2;
        f.dac[3 * i + 1] = colours[i].green >> 2;
        f.dac[3 * i + 2] = colours[i].blue >> 2;
    }
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, f.pixels.data() + size_t(y) * w, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    frame = std::move(f);
    return true;
}

}  // namespace pc

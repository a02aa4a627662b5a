// Test helper: decodes an animated GIF with giflib and plays it back frame by frame, as a
// viewer composes it, so that tests can compare every frame with what was presented.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct GifImageInfo {
    int left = 0, top = 0, width = 0, height = 0;
    int delay_cs = 0;
    int transparent = NO_TRANSPARENT_COLOR;
    int disposal = DISPOSAL_UNSPECIFIED;
    bool local_map = false;
};

// The picture after a frame: palette indices as stored (meaningful while every frame uses the
// global table) and 8-bit red, green, blue per pixel.
struct GifPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> rgb;
};

struct GifSummary {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    bool loops = false;                // a NETSCAPE2.0 loop extension is present
    int loop_count = -1;               // its count, 0 for ever
    std::vector<uint8_t> global_rgb;   // 768 bytes of the global colour table
    std::vector<GifImageInfo> images;  // one per frame
};

// Decodes `path` and calls `each` with every frame's description and the picture composed so
// far. Frames that do not leave their pixels in place (disposal 2 or 3) are refused, since the
// writer never makes them.
inline GifSummary decode_gif(
    const std::string& path,
    const std::function<void(size_t, const GifImageInfo&, const GifPicture&)>& each = {}) {
    GifSummary s;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) {
        s.error = GifErrorString(code);
        return s;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        s.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return s;
    }
    s.width = gif->SWidth;
    s.height = gif->SHeight;
    if (gif->SColorMap) {
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            s.global_rgb.insert(s.global_rgb.end(), {c.Red, c.Green, c.Blue});
        }
    }
    GifPicture picture;
    picture.width = s.width;
    picture.height = s.height;
    picture.indices.assign(size_t(s.width) * s.height, uint8_t(gif->SBackGroundColor));
    picture.rgb.assign(size_t(s.width) * s.height * 3, 0);
    bool ok = true;
    for (int n = 0; n < gif->ImageCount && ok; ++n) {
        const SavedImage& image = gif->SavedImages[n];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock& sub = image.ExtensionBlocks[e + 1];
                if (sub.ByteCount == 3 && sub.Bytes[0] == 1) {
                    s.loops = true;
                    s.loop_count = sub.Bytes[1] | sub.Bytes[2] << 8;
                }
            }
        }
        GifImageInfo info;
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, n, &gcb) == GIF_OK) {
            info.delay_cs = gcb.DelayTime;
            info.transparent = gcb.TransparentColor;
            info.disposal = gcb.DisposalMode;
        }
        const GifImageDesc& d = image.ImageDesc;
        info.left = d.Left;
        info.top = d.Top;
        info.width = d.Width;
        info.height = d.Height;
        info.local_map = d.ColorMap != nullptr;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!map || d.Left + d.Width > s.width || d.Top + d.Height > s.height ||
            info.disposal == DISPOSE_BACKGROUND || info.disposal == DISPOSE_PREVIOUS) {
            s.error = "frame " + std::to_string(n) + " cannot be composed";
            ok = false;
            break;
        }
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                uint8_t v = image.RasterBits[size_t(y) * d.Width + x];
                if (v == info.transparent) continue;
                size_t at = size_t(d.Top + y) * s.width + size_t(d.Left + x);
                picture.indices[at] = v;
                const GifColorType& c = map->Colors[v < map->ColorCount ? v : 0];
                picture.rgb[at * 3] = c.Red;
                picture.rgb[at * 3 + 1] = c.Green;
                picture.rgb[at * 3 + 2] = c.Blue;
            }
        }
        s.images.push_back(info);
        if (each) each(size_t(n), info, picture);
    }
    DGifCloseFile(gif, &code);
    s.ok = ok;
    return s;
}

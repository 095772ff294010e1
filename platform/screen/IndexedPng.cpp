/*
 * Converts between in-memory 8-bit indexed pictures, with palettes in blue, green, red, 0 order,
 * and palette PNG files through libpng. Writing goes into a CReplaceFile stream that is committed
 * only after libpng finishes and discarded when it fails. Reading opens the file directly. Each
 * direction keeps its libpng calls in a helper whose setjmp path destroys the libpng structs and
 * returns false, so longjmp never skips a C++ destructor.
 */
#include "platform/screen/IndexedPng.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "base/ReplaceFile.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The libpng calls that may longjmp, kept apart from objects with
// destructors.
bool WritePngStream(FILE* f, const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                    const png_color* colours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Any later libpng error longjmps back here, and the handler frees whatever structs were made.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Always 256 entries, so every byte value in pixels has a colour. Without a palette every entry
  // stays black.
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int32_t y = 0; y < height; ++y) {
    // Rows are stride bytes apart, but each PNG row holds width bytes.
    png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * size_t(stride)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t stride, const uint8_t* palette, std::string* error) {
  // A stride below width would make rows overlap. For example, width 320 needs a stride of at
  // least 320.
  if (!pixels || width <= 0 || height <= 0 || stride < width) return Fail(error, path + ": no picture");
  png_color colours[256] = {};
  if (palette) {
    for (int i = 0; i < 256; ++i) {
      // Entry i occupies bytes 4i to 4i+3 as blue, green, red, unused. For example, entry 1's red
      // is byte 6.
      colours[i].red = palette[i * 4 + 2];
      colours[i].green = palette[i * 4 + 1];
      colours[i].blue = palette[i * 4 + 0];
    }
  }
  CReplaceFile file;
  if (!file.Open(path)) return Fail(error, path + ": " + std::strerror(file.Error()));
  if (!WritePngStream(file.Stream(), pixels, width, height, stride, colours)) {
    file.Discard();
    return Fail(error, path + ": cannot write the PNG file");
  }
  if (!file.Commit()) return Fail(error, path + ": " + std::strerror(file.Error()));
  return true;
}

namespace {

bool ReadPngStream(FILE* f, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                   std::vector<uint8_t>& palette) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, f);
  // Caps both dimensions, so the pixel buffer below is at most 16384 × 16384 bytes (256 MiB).
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, type = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
  png_colorp colours = nullptr;
  int count = 0;
  // Only 8-bit palette images are accepted. Any other depth or colour type, or a missing palette,
  // fails here.
  if (depth != 8 || type != PNG_COLOR_TYPE_PALETTE || !png_get_PLTE(png, info, &colours, &count)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  palette.assign(256 * 4, 0);
  // A palette with fewer than 256 entries leaves the remaining entries zero.
  for (int i = 0; i < count && i < 256; ++i) {
    palette[i * 4 + 0] = colours[i].blue;
    palette[i * 4 + 1] = colours[i].green;
    palette[i * 4 + 2] = colours[i].red;
  }
  pixels.assign(size_t(w) * h, 0);
  // At depth 8 with a palette, each pixel is one byte, so every row fills exactly w bytes.
  for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels.data() + size_t(y) * w, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  width = int32_t(w);
  height = int32_t(h);
  return true;
}

}  // namespace

bool ReadIndexedPng(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                    std::vector<uint8_t>& palette) {
  FILE* f = std::fopen(path.c_str(), "rb");
  // When the file cannot be opened, the outputs are left as they were.
  if (!f) return false;
  const bool ok = ReadPngStream(f, pixels, width, height, palette);
  std::fclose(f);
  return ok;
}

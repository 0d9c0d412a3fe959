/*
 * Moves pictures between PNG files and the preview's Picture through libpng's simplified API.
 * ReadPng checks the size the header claims against kMaxFrameSide before it allocates anything,
 * then decodes into a freshly sized Picture as RGBA. WritePng encodes a Picture as RGBA into a
 * file handle that is closed on every return. Both put a message in *error and return false on
 * failure, and ReadPng writes *picture only after a complete decode.
 */
#include "tools/preview/png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tools/preview/frame_size.h"

namespace preview {

namespace {
struct FileCloser {
  // unique_ptr calls this only for a non-null handle, so a failed fopen is never passed to fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool ReadPng(const std::string& path, Picture* picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  // The header's size is checked before the pixels are allocated: a few
  // bytes can claim a picture of terabytes.
  if (image.width > kMaxFrameSide || image.height > kMaxFrameSide) {
    *error = path + ": a picture of " + std::to_string(image.width) + " x " +
             std::to_string(image.height) + " pixels; the preview reads pictures up to " +
             std::to_string(kMaxFrameSide) + " x " + std::to_string(kMaxFrameSide);
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  Picture result(static_cast<int>(image.width), static_cast<int>(image.height));
  // A row stride of 0 asks libpng for rows packed one after another, each width pixels of four
  // bytes.
  if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  *picture = std::move(result);
  return true;
}

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    *error = path + ": cannot be created";
    return false;
  }
  if (!png_image_write_to_stdio(&image, file.get(), 0, picture.pixels.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace preview

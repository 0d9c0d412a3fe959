// PNG files through libpng: any colour type in, 8-bit RGBA out.
#pragma once
#include <string>

#include "tools/preview/image.h"

namespace preview {

// Reads a PNG file as 8-bit RGBA; false with a message in *error on failure.
bool ReadPng(const std::string& path, Picture* picture, std::string* error);
bool WritePng(const std::string& path, const Picture& picture, std::string* error);

}  // namespace preview

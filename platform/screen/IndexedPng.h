#pragma once
// 8-bit palette-indexed PNG files (libpng), for screenshots and contact
// sheets.
#include <cstdint>
#include <string>
#include <vector>

// Writes width x height pixels (top-down, `stride` bytes a row) with a
// palette of 256 entries in blue, green, red, 0 order (null: all black).
// The file is written beside path and renamed over it when complete, so a
// failure never leaves a half-written file. False, with *error set when
// given, on failure.
bool WriteIndexedPng(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t stride, const uint8_t* palette, std::string* error = nullptr);

// Reads an 8-bit palette-indexed PNG written as above: pixels top-down,
// width bytes a row; palette as 256 entries of blue, green, red, 0 (unused
// entries 0). False on any other kind of file.
bool ReadIndexedPng(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height,
                    std::vector<uint8_t>& palette);

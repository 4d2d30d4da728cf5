// A minimal PNG encoder: 8-bit RGB, stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes width x height pixels of rgb (3 bytes a pixel, rows top down);
// empty when the size is zero or rgb is too short.
std::vector<std::uint8_t> encode_png(int width, int height, const std::vector<std::uint8_t>& rgb);
// Writes the encoding to path; false if the file cannot be written.
bool write_png_file(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t adler32(const std::uint8_t* data, std::size_t size);

/*
 * Checks the PNG writer by taking its output apart again with a small decoder written for the
 * test. The decoder walks the chunks, joins the compressed data, unpacks the stored blocks and
 * strips the filter bytes, and it checks the sums along the way with the same crc32 and adler32 as
 * the program. Those two are therefore tested on their own against known values. The last test
 * goes the whole way from a pixel and a palette entry to a file on disk.
 */
#include "platform/screen/png_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

// Reads the most significant byte first, as PNG does: 00 00 01 40 is 320. There is no range check,
// so at + 3 has to lie inside b.
std::uint32_t get_u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// rgb holds three bytes per pixel, row after row from the top, without the filter bytes.
struct Decoded {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// Reads back what encode_png writes (stored deflate blocks only), checking
// every chunk CRC and the Adler-32 on the way.
Decoded decode_stored_png(const std::vector<std::uint8_t>& png) {
    Decoded d;
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(png.size() > 8 && std::equal(signature, signature + 8, png.begin()));
    std::vector<std::uint8_t> zdata;
    std::size_t at = 8;
    bool ended = false;
    // A chunk is a length, a type, the data and a CRC, which makes 12 bytes besides the data.
    while (at + 12 <= png.size() && !ended) {
        const std::uint32_t length = get_u32(png, at);
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        // The CRC covers the type and the data but not the length, hence the start at 4 and the
        // extra 4 bytes.
        EXPECT_EQ(crc32(png.data() + at + 4, length + 4), get_u32(png, at + 8 + length)) << type;
        const auto data = png.begin() + at + 8;
        if (type == "IHDR") {
            d.width = get_u32(png, at + 8), d.height = get_u32(png, at + 12);
            EXPECT_EQ(png[at + 16], 8);  // bit depth
            EXPECT_EQ(png[at + 17], 2);  // RGB
        } else if (type == "IDAT") {
            // The compressed stream may be split over several IDAT chunks at any byte, so it is
            // joined first and unpacked after the loop.
            zdata.insert(zdata.end(), data, data + length);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    EXPECT_TRUE(ended);
    std::vector<std::uint8_t> raw;
    // Skips the two header bytes of the zlib stream.
    std::size_t z = 2;
    for (bool last = false; !last && z + 5 <= zdata.size();) {
        // The lowest bit marks the last block. The other bits must be zero, which is the stored
        // type followed by padding.
        last = zdata[z] & 1;
        EXPECT_EQ(zdata[z] >> 1, 0) << "stored block";
        // The block length has its low byte first, unlike the numbers of PNG itself, and is
        // followed by its complement as a check.
        const std::size_t n = zdata[z + 1] | (zdata[z + 2] << 8);
        EXPECT_EQ(n ^ 0xFFFF, std::size_t(zdata[z + 3] | (zdata[z + 4] << 8)));
        raw.insert(raw.end(), zdata.begin() + z + 5, zdata.begin() + z + 5 + n);
        z += 5 + n;
    }
    // z now stands just behind the last block, where the checksum of the unpacked bytes is kept.
    EXPECT_EQ(adler32(raw.data(), raw.size()), get_u32(zdata, z));
    // Each row starts with a filter byte, so 320 pixels take 961 bytes.
    const std::size_t row = d.width * 3 + 1;
    EXPECT_EQ(raw.size(), row * d.height);
    for (std::size_t y = 0; y < d.height && (y + 1) * row <= raw.size(); ++y) {
        EXPECT_EQ(raw[y * row], 0) << "filter";
        d.rgb.insert(d.rgb.end(), raw.begin() + y * row + 1, raw.begin() + (y + 1) * row);
    }
    return d;
}

}  // namespace

TEST(Checksums, MatchKnownValues) {
    const std::string digits = "123456789", word = "Wikipedia";
    EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
    EXPECT_EQ(adler32(reinterpret_cast<const std::uint8_t*>(word.data()), word.size()), 0x11E60398u);
}

TEST(PngWriter, RoundTripsSmallAndMultiBlockImages) {
    // 3 by 2 unpacks to 20 bytes and fits one block. 320 by 200 unpacks to 192200 bytes, and as a
    // stored block holds at most 65535, it needs at least three.
    for (auto [w, h] : {std::pair{3, 2}, std::pair{320, 200}}) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
        // i * 7 alone repeats every 256 bytes; the slow second term breaks that up, so data
        // shifted by such a step would show.
        for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 991);
        const Decoded d = decode_stored_png(encode_png(w, h, rgb));
        EXPECT_EQ(d.width, std::uint32_t(w));
        EXPECT_EQ(d.height, std::uint32_t(h));
        EXPECT_EQ(d.rgb, rgb);
    }
    EXPECT_TRUE(encode_png(0, 5, {}).empty());
    // 4 by 4 pixels need 48 bytes, so 10 do not fit the size and nothing is encoded.
    EXPECT_TRUE(encode_png(4, 4, std::vector<std::uint8_t>(10)).empty());
}

TEST_F(PlatformTest, ScreenShotShowsPixelsThroughThePalette) {
    set_display_mode(DisplayMode::Graphics320);
    set_palette_entry(9, pack_color(63, 32, 1));
    set_pixel(5, 7, 9);
    const auto path = (std::filesystem::temp_directory_path() / "strandor_screen_test.png").string();
    ASSERT_TRUE(headless::write_png(path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), {}};
    std::remove(path.c_str());
    const Decoded d = decode_stored_png(png);
    ASSERT_EQ(d.rgb.size(), 320u * 200u * 3u);
    // Row 7, column 5 is pixel 2245, whose bytes start at 6735. The entry's 63, 32 and 1 come out
    // widened to 255, 130 and 4.
    const std::size_t at = (7 * 320 + 5) * 3;
    EXPECT_EQ(d.rgb[at], 255);
    EXPECT_EQ(d.rgb[at + 1], 130);
    EXPECT_EQ(d.rgb[at + 2], 4);
    EXPECT_EQ(d.rgb[0], 0);

    set_display_mode(DisplayMode::Text80);
    EXPECT_FALSE(headless::write_png(path));
}

/*
 * Checks the scaler that turns a picture of palette indices into 32-bit output pixels. A slow
 * reference in floating point gives the expected picture, and a Scaler that has seen nothing
 * before gives the one that partial updates must match. The order of calls is fixed: set the size,
 * resample against the current pixels and lookup, then blend the rows or spans reported dirty. The
 * Scaler remembers the last picture and lookup, so each resample reports only what changed since
 * the one before.
 */
#include "platform/present/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// One palette index per pixel, row after row without padding, so pixel (x, y) is at y * width + x.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Strong contrasts everywhere, so a sample taken from the wrong pixel shows.
Picture pattern(int width, int height) {
    Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    // For example, (3, 2) gives 21 + 26 + 1 = 48 and its right neighbour (4, 2) gives 28 + 26 + 3
    // = 57.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.pixels[static_cast<std::size_t>(y * width + x)] =
            static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 5) % 256);
    return p;
}

// The multipliers are odd, so within each of the three lower bytes all 256 indices get different
// values, and a mix-up of bytes or indices is visible. Index 2 gives 194, 253 and 86, that is
// 0xFFC2FD56.
std::array<std::uint32_t, 256> spread_lookup() {
    std::array<std::uint32_t, 256> lookup{};
    for (std::uint32_t i = 0; i < 256; ++i)
        lookup[i] = 0xFF000000u | ((i * 97) % 256) << 16 | ((255 - i) << 8) | ((i * 151 + 40) % 256);
    return lookup;
}

// The two stages literally: blow the picture up by whole multiples with
// nearest, then sample that at output pixel centres with bilinear weights.
std::vector<std::uint32_t> reference_scale(const Picture& p, const std::array<std::uint32_t, 256>& lookup,
                                           int out_w, int out_h) {
    // Whole multiples are rounded down: 40x25 to 150x110 gives 3 and 4, so the blown-up picture is
    // 120x100. The floor of 1 keeps the picture at its own size when the output is smaller.
    const int kx = std::max(1, out_w / p.width), ky = std::max(1, out_h / p.height);
    const int mw = p.width * kx, mh = p.height * ky;
    auto nearest = [&](int x, int y) {
        return lookup[p.pixels[static_cast<std::size_t>((y / ky) * p.width + x / kx)]];
    };
    // Finds the two blown-up pixels an output pixel lies between, and how far it is towards the
    // second. With 120 spread over 150, output 1 lies at 1.5 * 0.8 - 0.5 = 0.7, so a = 0, b = 1, f
    // = 0.7. Output 0 would lie at -0.1 and is clamped to 0. At the far edge b equals a and f is
    // 0.
    auto place = [](int out, int whole, int i, int& a, int& b, double& f) {
        const double at = std::clamp((i + 0.5) * whole / out - 0.5, 0.0, whole - 1.0);
        a = static_cast<int>(at);
        b = std::min(a + 1, whole - 1);
        f = at - a;
    };
    std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h));
    for (int y = 0; y < out_h; ++y) {
        int y0, y1;
        double fy;
        place(out_h, mh, y, y0, y1, fy);
        for (int x = 0; x < out_w; ++x) {
            int x0, x1;
            double fx;
            place(out_w, mw, x, x0, x1, fx);
            std::uint32_t pixel = 0;
            // Each byte of the pixel is blended on its own, so nothing carries over into its
            // neighbour.
            for (int shift = 0; shift < 32; shift += 8) {
                auto c = [&](int sx, int sy) { return static_cast<double>((nearest(sx, sy) >> shift) & 0xFF); };
                const double top = c(x0, y0) * (1 - fx) + c(x1, y0) * fx;
                const double bottom = c(x0, y1) * (1 - fx) + c(x1, y1) * fx;
                pixel |= static_cast<std::uint32_t>(std::lround(top * (1 - fy) + bottom * fy)) << shift;
            }
            out[static_cast<std::size_t>(y * out_w + x)] = pixel;
        }
    }
    return out;
}

// Blends every output row whether dirty or not, so the result is a whole picture. The size has to
// be set before the resample, which fills what the blending reads.
std::vector<std::uint32_t> scale_all(Scaler& s, const Picture& p, const std::array<std::uint32_t, 256>& lookup,
                                     int out_w, int out_h) {
    set_scaler_size(s, p.width, p.height, out_w, out_h);
    resample_changed_rows(s, p.pixels.data(), lookup);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w * out_h));
    for (int y = 0; y < out_h; ++y) blend_output_row(s, y, out.data() + static_cast<std::size_t>(y * out_w));
    return out;
}

// Largest per-channel difference, with where it is.
int worst_difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, std::size_t& where) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
            // Only a larger difference moves where, so it names the first of the worst pixels. For
            // equal pictures it stays untouched, and callers must set it beforehand.
            if (d > worst) worst = d, where = i;
        }
    return worst;
}

// Rows written only where marked dirty, over what was there before.
void apply_dirty_rows(const Scaler& s, std::vector<std::uint32_t>& out) {
    // The marks belong to the latest resample alone. They must be used before the next one, and
    // out must already hold the picture from before it.
    for (int y = 0; y < s.rows.output; ++y)
        if (s.dirty_rows[static_cast<std::size_t>(y)])
            blend_output_row(s, y, out.data() + static_cast<std::size_t>(y * s.columns.output));
}

}  // namespace

TEST(ScalerTest, MatchesNearestThenBilinear) {
    struct Case { int w, h, out_w, out_h; };
    const Case cases[] = {
        {4, 3, 12, 9},       // whole multiples: pure replication
        {3, 2, 3, 2},        // 1:1
        {7, 5, 21, 16},      // whole across, smooth down
        {5, 4, 13, 11},      // smooth both ways, above 2x
        {40, 25, 150, 110},  // blends only at the pixel edges
        {8, 5, 6, 4},        // smaller than the picture
        {320, 200, 960, 720},
        {320, 200, 268, 201},
        {640, 480, 933, 700},
        {320, 200, 1600, 1200},
    };
    const auto lookup = spread_lookup();
    for (const Case& c : cases) {
        const Picture p = pattern(c.w, c.h);
        Scaler s;
        const auto got = scale_all(s, p, lookup, c.out_w, c.out_h);
        const auto want = reference_scale(p, lookup, c.out_w, c.out_h);
        // At whole multiples each output pixel falls exactly on a blown-up one with a fraction of
        // 0, so no rounding can excuse a difference.
        const bool whole = c.out_w % c.w == 0 && c.out_h % c.h == 0;
        std::size_t where = 0;
        const int worst = worst_difference(got, want, where);
        // Eight-bit weights and rounding after each pass cost at most 2.
        EXPECT_LE(worst, whole ? 0 : 2) << c.w << "x" << c.h << " to " << c.out_w << "x" << c.out_h << ": off by "
                                        << worst << " at " << where % c.out_w << "," << where / c.out_w;
    }
}

TEST(ScalerTest, RedoesOnlyTheRowsThatChanged) {
    const auto lookup = spread_lookup();
    Picture p = pattern(40, 25);
    Scaler s;
    auto shown = scale_all(s, p, lookup, 100, 75);

    EXPECT_EQ(resample_changed_rows(s, p.pixels.data(), lookup), 0) << "nothing changed";

    // The xor with a nonzero value is sure to change the pixel, here column 7 of row 12.
    p.pixels[12 * 40 + 7] ^= 0x55;
    const int dirty = resample_changed_rows(s, p.pixels.data(), lookup);
    EXPECT_GT(dirty, 0);
    // 25 rows become 75, three for each; the limit of 6 leaves room for blends with the rows next
    // to it.
    EXPECT_LE(dirty, 6) << "one source row feeds about three output rows";
    apply_dirty_rows(s, shown);
    Scaler fresh;
    EXPECT_EQ(shown, scale_all(fresh, p, lookup, 100, 75));
}

TEST(ScalerTest, PaletteChangesRedoTheRowsUsingTheColour) {
    auto lookup = spread_lookup();
    Picture p{6, 8, std::vector<std::uint8_t>(48, 1)};
    p.pixels[3 * 6 + 2] = 9;  // colour 9 lives in row 3 only
    Scaler s;
    auto shown = scale_all(s, p, lookup, 18, 13);

    lookup[200] ^= 0x00FFFFFF;  // not on screen
    // Colour 200 is used by no pixel, so changing it must not cost any work.
    EXPECT_EQ(resample_changed_rows(s, p.pixels.data(), lookup), 0);

    lookup[9] ^= 0x00FFFFFF;
    EXPECT_GT(resample_changed_rows(s, p.pixels.data(), lookup), 0);
    for (int y = 0; y < 13; ++y) {
        // An output row blends two source rows, and a change in either makes it dirty. By the
        // reference's formula, 8 rows onto 13 put output rows 4 and 5 between source rows 2 and 3,
        // and output row 6 between 3 and 4.
        const bool uses_row_3 = s.rows.first[static_cast<std::size_t>(y)] == 3 ||
                                s.rows.second[static_cast<std::size_t>(y)] == 3;
        EXPECT_EQ(s.dirty_rows[static_cast<std::size_t>(y)] != 0, uses_row_3) << "output row " << y;
    }
    apply_dirty_rows(s, shown);
    Scaler fresh;
    EXPECT_EQ(shown, scale_all(fresh, p, lookup, 18, 13));

    // Neither pixels nor lookup change here. Forgetting alone must bring back all 13 output rows.
    forget_scaled_picture(s);
    EXPECT_EQ(resample_changed_rows(s, p.pixels.data(), lookup), 13) << "a forgotten picture is redone whole";
}

// Only the dirty columns of the dirty rows written, over what was shown:
// the picture is the same as one scaled afresh.
TEST(ScalerTest, DirtyColumnSpansRedoAllThatChanged) {
    struct Case { int w, h, out_w, out_h; };
    const Case cases[] = {{40, 25, 100, 75}, {40, 25, 40, 25}, {320, 200, 1266, 950}, {320, 200, 268, 201}};
    // A fixed seed, so a failure comes back with the same changes on the next run.
    std::srand(7);
    for (const Case& c : cases) {
        auto lookup = spread_lookup();
        Picture p = pattern(c.w, c.h);
        Scaler s;
        auto shown = scale_all(s, p, lookup, c.out_w, c.out_h);
        for (int change = 0; change < 40; ++change) {
            const int x = std::rand() % c.w, y = std::rand() % c.h;
            // Changes 2, 5, 8 and so on alter a palette entry, the others a single pixel. The
            // value for the pixel is 1 to 255 and never 0, so its index always changes.
            if (change % 3 == 2)
                lookup[p.pixels[static_cast<std::size_t>(y * c.w + x)]] ^= 0x00A5A5A5u;  // a colour in use changes
            else
                p.pixels[static_cast<std::size_t>(y * c.w + x)] ^= static_cast<std::uint8_t>(1 + std::rand() % 255);
            resample_changed_rows(s, p.pixels.data(), lookup);
            // One span serves all dirty rows, so it has to be wide enough for the widest change
            // among them.
            const ColumnSpan span = dirty_column_span(s);
            EXPECT_GT(span.count, 0);
            for (int row = 0; row < c.out_h; ++row) {
                if (s.dirty_rows[static_cast<std::size_t>(row)])
                    blend_output_span(s, row, span, shown.data() + static_cast<std::size_t>(row * c.out_w));
            }
            // Comparing after every change keeps a later update from painting over a mistake.
            Scaler fresh;
            ASSERT_EQ(shown, scale_all(fresh, p, lookup, c.out_w, c.out_h)) << c.out_w << "x" << c.out_h << ", change " << change;
            // A changed colour may be used all along a row, so only changes to a single pixel are
            // held to this.
            if (change % 3 != 2) {
                EXPECT_LT(span.count, c.out_w) << "one pixel's change is narrower than the row";
            }
        }
        EXPECT_EQ(resample_changed_rows(s, p.pixels.data(), lookup), 0);
        EXPECT_EQ(dirty_column_span(s).count, 0) << "nothing changed";
    }
}

TEST(ScalerTest, AxisPlanStaysInsideTheSource) {
    struct Case { int source, output; };
    const Case cases[] = {{320, 960}, {200, 720}, {200, 201}, {320, 268}, {640, 2880}, {480, 2160}, {1, 5}, {5, 1}};
    for (const Case& c : cases) {
        const ScaleAxis a = plan_scale_axis(c.source, c.output);
        ASSERT_EQ(a.first.size(), static_cast<std::size_t>(c.output));
        for (std::size_t i = 0; i < a.first.size(); ++i) {
            ASSERT_LT(a.first[i], c.source);
            ASSERT_LT(a.second[i], c.source);
            ASSERT_LT(a.weight[i], 256);
            // With a weight of 0 the second pixel adds nothing, so it only has to lie inside the
            // source. Any other weight needs the direct neighbour.
            if (a.weight[i]) {
                ASSERT_EQ(a.second[i], a.first[i] + 1) << c.source << " to " << c.output << " at " << i;
            }
        }
        // When shrinking, the edges need not be sampled: 5 pixels onto 1 land in the middle, on
        // pixel 2.
        if (c.output < c.source) continue;
        EXPECT_EQ(a.first.front(), 0) << "edges come from edges";
        EXPECT_EQ(a.first.back(), c.source - 1) << c.source << " to " << c.output;
    }
}

TEST(ScalerTest, DirtyRowsBecomeBands) {
    struct Case {
        const char* rows;  // one character per output row, 'x' marked
        std::vector<RowBand> bands;
    };
    // A band is its first row and its number of rows: "x.x.xxx..x" has marks at 4, 5 and 6, which
    // gives {4, 3}. Rows that touch join into one band, and a single unmarked row is enough to
    // part them.
    const Case cases[] = {
        {"..........", {}},
        {"xxxxxxxxxx", {{0, 10}}},
        {"x........x", {{0, 1}, {9, 1}}},
        {"..xx...x..", {{2, 2}, {7, 1}}},
        {"x.x.xxx..x", {{0, 1}, {2, 1}, {4, 3}, {9, 1}}},
    };
    for (const Case& c : cases) {
        Scaler s;
        // Only the marks are filled in, with no size set, so the bands must follow from them
        // alone.
        for (const char* r = c.rows; *r; ++r) s.dirty_rows.push_back(*r == 'x');
        std::vector<RowBand> bands{{99, 99}};  // what was there is replaced
        dirty_row_bands(s, bands);
        EXPECT_EQ(bands, c.bands) << c.rows;
    }
}

#include "platform/present/blend_rows.h"

namespace {

// The page's wasm blends two channels per multiply; the sums are the same.
TEST(ScalerTest, PairwiseBlendsEqualBytewise) {
    std::srand(11);
    std::vector<std::uint8_t> a(4096), b(4096), weights(4096), one(4096), other(4096);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::uint8_t>(std::rand()), b[i] = static_cast<std::uint8_t>(std::rand());
        // Both inputs are 255 at index 0, the largest values a blend can meet, where a carry
        // between paired channels would show first.
        a[i] = i % 97 == 0 ? 255 : a[i], b[i] = i % 89 == 0 ? 255 : b[i];
        // The four bytes of a pixel share a weight. 4096 bytes are 1024 pixels, so each weight
        // from 0 to 255 comes up four times.
        weights[i] = static_cast<std::uint8_t>((i / 4) % 256);  // each weight, one per pixel
    }
    // 256 is included and stands for one input taken whole. A byte could not hold it, and the loop
    // would never end.
    for (std::uint16_t w = 0; w <= 256; ++w) {
        blend_rows::bytewise(a.data(), b.data(), w, one.data(), a.size());
        blend_rows::pairwise(a.data(), b.data(), w, other.data(), a.size());
        ASSERT_EQ(one, other) << "weight " << w;
    }
    blend_rows::bytewise_weighted(a.data(), b.data(), weights.data(), one.data(), a.size());
    blend_rows::pairwise_weighted(a.data(), b.data(), weights.data(), other.data(), a.size());
    EXPECT_EQ(one, other);
}

}  // namespace

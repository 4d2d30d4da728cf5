// The picture at the monitor rectangle's size, made on the CPU for renderers
// without a GPU: nearest to the largest whole multiple per axis, then bilinear
// to the output size, straight from palette indices to 32-bit pixels. Channels
// are blended bytewise, so any 8-bit-per-channel pixel layout works.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Where each output column (or row) takes its colour from: `first`, or
// `first` blended towards `second` by weight/256 when weight is not 0.
struct ScaleAxis {
    int source = 0, output = 0;
    int factor = 0;  // output is exactly this multiple of source, else 0
    std::vector<std::uint16_t> first, second, weight;
    std::vector<std::uint16_t> blended;          // the positions with a weight
    std::vector<std::uint8_t> channel_weights;   // weight per byte of a pixel, when blends are many
};

ScaleAxis plan_scale_axis(int source, int output);

struct Scaler {
    ScaleAxis columns, rows;
    // Every source row resampled to the output width, and what it was made from.
    std::vector<std::uint32_t> resampled;
    std::vector<std::uint8_t> resampled_from;
    std::array<std::uint32_t, 256> resampled_lookup{};
    bool primed = false;
    // Output rows the last resample_changed_rows may have changed: 1 or 0.
    std::vector<std::uint8_t> dirty_rows;
    std::vector<std::uint8_t> changed_sources;  // scratch, per source row
    // The colours each source row uses, a bit per palette entry: a colour
    // that changes is looked for only in the rows that use it.
    std::vector<std::array<std::uint64_t, 4>> row_colours;
    // Source columns the last resample_changed_rows saw change, first..last
    // (last < first when none).
    int changed_first = 0, changed_last = -1;
    std::vector<std::uint32_t> gathered;        // scratch: a row in colour, both ends of each blend
};

// Replans when a size differs; the next resample then redoes everything.
void set_scaler_size(Scaler& s, int source_w, int source_h, int output_w, int output_h);
// Whatever is kept no longer matches what is shown (a new texture, say).
void forget_scaled_picture(Scaler& s);
// Brings the resampled rows up to date with the picture and marks the output
// rows that need writing again. Returns how many they are.
int resample_changed_rows(Scaler& s, const std::uint8_t* pixels, const std::array<std::uint32_t, 256>& lookup);
// Writes output row y, columns.output pixels.
void blend_output_row(const Scaler& s, int y, std::uint32_t* out);
// The output columns that the last resample_changed_rows may have changed,
// first .. first + count - 1; elsewhere the marked rows are as they were.
struct ColumnSpan {
    int first = 0, count = 0;
};
ColumnSpan dirty_column_span(const Scaler& s);
// Writes those columns of output row y, as blend_output_row would.
void blend_output_span(const Scaler& s, int y, ColumnSpan span, std::uint32_t* out);

// Output rows first .. first + count - 1.
struct RowBand {
    int first = 0, count = 0;
    bool operator==(const RowBand&) const = default;
};
// The runs of marked rows, in order.
void dirty_row_bands(const Scaler& s, std::vector<RowBand>& bands);

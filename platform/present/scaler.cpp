/*
 * Scales a picture of palette indices to 32-bit pixels in two passes and redoes only what changed.
 * set_scaler_size plans both axes and sizes the buffers; resample_changed_rows compares the
 * picture with its kept copy, stretches the changed source rows to the output width and flags the
 * output rows that depend on them. blend_output_row or blend_output_span then mixes two stretched
 * rows into one output row, so they need that pass to have run first. All state lives in the
 * Scaler passed in.
 */
#include "platform/present/scaler.h"

#include "platform/present/blend_rows.h"

#include <algorithm>
#include <cstring>

namespace {

using blend_rows::blend;

#ifdef __EMSCRIPTEN__
// Wasm without SIMD: two channels per multiply beat one at a time.
constexpr auto blend_bytes = blend_rows::pairwise;
constexpr auto blend_bytes_weighted = blend_rows::pairwise_weighted;
#else
// Bytewise, which the compiler does many channels at a time.
constexpr auto blend_bytes = blend_rows::bytewise;
constexpr auto blend_bytes_weighted = blend_rows::bytewise_weighted;
#endif

void resample_row(Scaler& s, const std::uint8_t* source, const std::array<std::uint32_t, 256>& lookup,
                  std::uint32_t* out) {
    const ScaleAxis& columns = s.columns;
    if (columns.factor == 1) {
        for (int x = 0; x < columns.source; ++x) out[x] = lookup[source[x]];
        return;
    }
    // At a whole multiple each source pixel is simply repeated k times, so no blending is needed.
    if (columns.factor > 1) {
        const int k = columns.factor;
        for (int x = 0; x < columns.source; ++x, out += k) std::fill_n(out, k, lookup[source[x]]);
        return;
    }
    const int width = columns.output;
    const std::uint16_t* first = columns.first.data();
    const std::uint16_t* second = columns.second.data();
    // gathered holds one row of source colours followed by two rows of output width, which is how
    // set_scaler_size sizes it. Looking the colours up here first means one lookup per source
    // pixel.
    std::uint32_t* colours = s.gathered.data();
    for (int x = 0; x < columns.source; ++x) colours[x] = lookup[source[x]];
    if (columns.channel_weights.empty()) {
        // Blends only where pixel edges fall: copy, then blend those.
        for (int x = 0; x < width; ++x) out[x] = colours[first[x]];
        for (const std::uint16_t x : columns.blended) out[x] = blend(out[x], colours[second[x]], columns.weight[x]);
        return;
    }
    // Blends nearly everywhere: gather both ends, then blend all in one go.
    std::uint32_t* a = colours + columns.source;
    std::uint32_t* b = a + width;
    for (int x = 0; x < width; ++x) {
        a[x] = colours[first[x]];
        b[x] = colours[second[x]];
    }
    blend_bytes_weighted(reinterpret_cast<const std::uint8_t*>(a), reinterpret_cast<const std::uint8_t*>(b),
                         columns.channel_weights.data(), reinterpret_cast<std::uint8_t*>(out),
                         static_cast<std::size_t>(width) * 4);
}

}  // namespace

// Plans for each output pixel the two source pixels it mixes and the weight of the second in
// 256ths, as if the source were first enlarged k times by repetition and then stretched linearly.
// For 2 to 3 pixels, k is 1 and span is 6: x = 0 gives at = -1, source pixel 0 alone; x = 1 gives
// at = 3, pixels 0 and 1 with weight 771 / 6 = 128; x = 2 gives at = 7, pixel 1 alone.
ScaleAxis plan_scale_axis(int source, int output) {
    ScaleAxis axis;
    axis.source = source, axis.output = output;
    if (source <= 0 || output <= 0) return axis;
    // When shrinking, the division gives 0 and k is held at 1; some source pixels may then go
    // unused.
    const int k = std::max(1, output / source);
    const std::int64_t whole = static_cast<std::int64_t>(source) * k;  // the nearest stage's size
    if (whole == output) axis.factor = k;
    axis.first.resize(static_cast<std::size_t>(output));
    axis.second.resize(axis.first.size());
    axis.weight.resize(axis.first.size());
    const std::int64_t span = 2 * static_cast<std::int64_t>(output);
    for (int x = 0; x < output; ++x) {
        // Pixel centres line up: position (x + 0.5) * whole / output - 0.5 in
        // the nearest stage, counted here in 1/span steps.
        const std::int64_t at = (2 * static_cast<std::int64_t>(x) + 1) * whole - output;
        int from = 0, to = 0, w = 0;
        // Before the first pixel centre and beyond the last there is no neighbour to blend with,
        // so the end pixel stands alone.
        if (at > 0) {
            const std::int64_t cell = at / span;
            if (cell >= whole - 1) {
                from = to = source - 1;
            } else {
                from = static_cast<int>(cell / k);
                to = static_cast<int>((cell + 1) / k);
                // Adding output, half of span, rounds to the nearest 256th, so w can come out as
                // 256.
                w = static_cast<int>(((at % span) * 256 + output) / span);
            }
        }
        // Inside one source pixel, or as good as on one end: no blend.
        if (from == to || w == 0) {
            to = from, w = 0;
        } else if (w == 256) {
            // 256 means the second pixel alone, and it would not fit the one-byte channel weights.
            from = to, w = 0;
        }
        const auto i = static_cast<std::size_t>(x);
        // Indices are stored in 16 bits, so neither axis may be longer than 65536 pixels.
        axis.first[i] = static_cast<std::uint16_t>(from);
        axis.second[i] = static_cast<std::uint16_t>(to);
        axis.weight[i] = static_cast<std::uint16_t>(w);
        if (w) axis.blended.push_back(static_cast<std::uint16_t>(x));
    }
    // When more than half the pixels blend, each weight is repeated for the four channel bytes so
    // that a whole row can be blended in one call. Leaving channel_weights empty is what sends
    // resample_row down its other path.
    if (axis.blended.size() * 2 > axis.first.size()) {
        axis.channel_weights.resize(4 * axis.first.size());
        for (std::size_t i = 0; i < axis.first.size(); ++i)
            std::fill_n(axis.channel_weights.begin() + static_cast<std::ptrdiff_t>(4 * i), 4,
                        static_cast<std::uint8_t>(axis.weight[i]));
    }
    return axis;
}

// The same size returns early and keeps the stretched rows. A new one clears the buffers and
// primed, so the next resample redoes every row.
void set_scaler_size(Scaler& s, int source_w, int source_h, int output_w, int output_h) {
    if (s.columns.source == source_w && s.columns.output == output_w && s.rows.source == source_h &&
        s.rows.output == output_h)
        return;
    s.columns = plan_scale_axis(source_w, output_w);
    s.rows = plan_scale_axis(source_h, output_h);
    const bool empty = source_w <= 0 || source_h <= 0 || output_w <= 0 || output_h <= 0;
    const auto count = [empty](int a, int b) {
        return empty ? std::size_t{0} : static_cast<std::size_t>(a) * static_cast<std::size_t>(b);
    };
    s.resampled.assign(count(source_h, output_w), 0);
    s.resampled_from.assign(count(source_h, source_w), 0);
    s.dirty_rows.assign(empty ? 0 : static_cast<std::size_t>(output_h), 0);
    s.changed_sources.assign(empty ? 0 : static_cast<std::size_t>(source_h), 0);
    s.row_colours.assign(empty ? 0 : static_cast<std::size_t>(source_h), {});
    s.gathered.assign(empty ? 0 : static_cast<std::size_t>(source_w) + 2 * static_cast<std::size_t>(output_w), 0);
    s.primed = false;
}

// The next resample then treats every row as changed, whatever the kept copy holds.
void forget_scaled_picture(Scaler& s) { s.primed = false; }

int resample_changed_rows(Scaler& s, const std::uint8_t* pixels, const std::array<std::uint32_t, 256>& lookup) {
    const int width = s.columns.source, height = s.rows.source, out_w = s.columns.output;
    if (s.dirty_rows.empty()) return 0;
    // A colour that changed touches only the rows that use it.
    std::array<std::uint8_t, 256> recoloured{};
    // One bit per palette index in four 64-bit words, the same form as row_colours, so four ANDs
    // tell whether a row uses a changed colour.
    std::array<std::uint64_t, 4> recoloured_bits{};
    bool any_recoloured = false;
    for (std::size_t i = 0; i < lookup.size(); ++i) {
        recoloured[i] = s.primed && lookup[i] != s.resampled_lookup[i];
        if (recoloured[i]) recoloured_bits[i / 64] |= std::uint64_t{1} << (i % 64);
        any_recoloured |= recoloured[i] != 0;
    }
    bool any_changed = false;
    // Starts as an empty span, first beyond last, which the rows below widen; an unprimed pass
    // starts with the full width.
    s.changed_first = s.primed ? width : 0;
    s.changed_last = s.primed ? -1 : width - 1;
    for (int y = 0; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        const std::uint8_t* row = pixels + at;
        std::uint8_t* kept = s.resampled_from.data() + at;
        bool changed = !s.primed || std::memcmp(row, kept, static_cast<std::size_t>(width)) != 0;
        // memcmp has found a difference, so both searches stop inside the row without a bounds
        // check.
        if (changed && s.primed) {
            // Where in the row: the ends of what differs.
            int first = 0, last = width - 1;
            while (row[first] == kept[first]) ++first;
            while (row[last] == kept[last]) --last;
            s.changed_first = std::min(s.changed_first, first);
            s.changed_last = std::max(s.changed_last, last);
        }
        std::array<std::uint64_t, 4>& used = s.row_colours[static_cast<std::size_t>(y)];
        // An unchanged row has the same indices as before, so its colour set still holds.
        if (changed) {
            used = {};
            for (int x = 0; x < width; ++x) used[row[x] / 64] |= std::uint64_t{1} << (row[x] % 64);
        }
        const bool uses_recoloured = (used[0] & recoloured_bits[0]) | (used[1] & recoloured_bits[1]) |
                                     (used[2] & recoloured_bits[2]) | (used[3] & recoloured_bits[3]);
        // Rows with the same indices but a new colour are found here; the scan gives the first and
        // last columns affected.
        if (any_recoloured && uses_recoloured) {
            int first = width, last = -1;
            for (int x = 0; x < width; ++x)
                if (recoloured[row[x]]) {
                    first = std::min(first, x);
                    last = x;
                }
            if (last >= 0) {
                changed = true;
                s.changed_first = std::min(s.changed_first, first);
                s.changed_last = std::max(s.changed_last, last);
            }
        }
        s.changed_sources[static_cast<std::size_t>(y)] = changed;
        if (!changed) continue;
        any_changed = true;
        std::memcpy(kept, row, static_cast<std::size_t>(width));
        resample_row(s, row, lookup,
                     s.resampled.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out_w));
    }
    // A changed colour that no row uses can be recorded without redrawing: a row that takes it up
    // later differs in its indices.
    s.resampled_lookup = lookup;
    s.primed = true;
    int dirty = 0;
    for (std::size_t y = 0; y < s.dirty_rows.size(); ++y) {
        // An output row is dirty when either source row it blends has changed; where it does not
        // blend, both indices are the same.
        s.dirty_rows[y] = any_changed && (s.changed_sources[s.rows.first[y]] | s.changed_sources[s.rows.second[y]]);
        dirty += s.dirty_rows[y];
    }
    return dirty;
}

void blend_output_row(const Scaler& s, int y, std::uint32_t* out) {
    const auto i = static_cast<std::size_t>(y);
    const auto w = static_cast<std::size_t>(s.columns.output);
    const std::uint32_t* a = s.resampled.data() + s.rows.first[i] * w;
    const std::uint32_t weight = s.rows.weight[i];
    // No blend at this row, so the stretched row is copied as it is.
    if (weight == 0) {
        std::memcpy(out, a, w * sizeof *out);
        return;
    }
    const std::uint32_t* b = s.resampled.data() + s.rows.second[i] * w;
    blend_bytes(reinterpret_cast<const std::uint8_t*>(a), reinterpret_cast<const std::uint8_t*>(b),
                static_cast<std::uint16_t>(weight), reinterpret_cast<std::uint8_t*>(out), w * 4);
}

// Finds the output columns that the changed source columns can reach. first and second never
// decrease along the row, so trimming from both ends is enough. For 2 to 3 pixels with only source
// column 1 changed, second is 0, 1, 1, so the span starts at 1 and has 2 columns.
ColumnSpan dirty_column_span(const Scaler& s) {
    const ScaleAxis& c = s.columns;
    if (s.changed_last < s.changed_first || c.output <= 0) return {};
    // Both ends of each output column's blend are source columns in order.
    int first = 0, last = c.output - 1;
    while (first < c.output && c.second[static_cast<std::size_t>(first)] < s.changed_first) ++first;
    while (last >= first && c.first[static_cast<std::size_t>(last)] > s.changed_last) --last;
    return {first, last - first + 1};
}

// out is the start of the full row, not of the span; pixels outside the span are left as they
// were, and a negative count writes nothing.
void blend_output_span(const Scaler& s, int y, ColumnSpan span, std::uint32_t* out) {
    const auto i = static_cast<std::size_t>(y);
    const auto w = static_cast<std::size_t>(s.columns.output);
    const auto from = static_cast<std::size_t>(span.first), n = static_cast<std::size_t>(std::max(span.count, 0));
    const std::uint32_t* a = s.resampled.data() + s.rows.first[i] * w + from;
    const std::uint32_t weight = s.rows.weight[i];
    if (weight == 0) {
        std::memcpy(out + from, a, n * sizeof *out);
        return;
    }
    const std::uint32_t* b = s.resampled.data() + s.rows.second[i] * w + from;
    blend_bytes(reinterpret_cast<const std::uint8_t*>(a), reinterpret_cast<const std::uint8_t*>(b),
                static_cast<std::uint16_t>(weight), reinterpret_cast<std::uint8_t*>(out + from), n * 4);
}

// Joins neighbouring dirty rows into bands: flags 0, 1, 1, 0, 1 give {1, 2} and {4, 1}. Rows
// marked by mark_overlay_rows are included if it ran before this.
void dirty_row_bands(const Scaler& s, std::vector<RowBand>& bands) {
    bands.clear();
    const int height = static_cast<int>(s.dirty_rows.size());
    for (int y = 0; y < height; ++y) {
        if (!s.dirty_rows[static_cast<std::size_t>(y)]) continue;
        if (!bands.empty() && bands.back().first + bands.back().count == y)
            ++bands.back().count;
        else
            bands.push_back({y, 1});
    }
}

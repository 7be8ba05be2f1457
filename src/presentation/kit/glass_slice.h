#pragma once

#include <QRectF>

#include <optional>

// Where a tile of a continuous glass run shows its poster. A run of stacked tiles each shows
// the next horizontal slice of one picture, so that the column reads as one image; a slice
// that would run past the picture's bottom is clamped to the last one, or (single tiles, on
// request) filled by stretching the picture's last strip.
struct GlassSliceInput
{
    double width = 0;   // the tile, W
    double height = 0;  // the tile, H
    std::optional<double> aspect;         // picture width / height, once measured
    int index = 0;
    std::optional<int> count;             // tiles in the run; none or 1 for a single tile
    std::optional<double> startFraction;  // where the run starts, as a share of the picture's height
    std::optional<double> sliceTop;       // ... or in px down the picture shown referenceWidth wide
    std::optional<double> referenceWidth;
    bool smear = false;
};

struct GlassSlice
{
    enum class Mode { Plain, Run, Single, Smear };
    Mode mode = Mode::Plain;
    // Run and Single: the picture's rectangle in tile coordinates. Smear: the picture W wide.
    QRectF image;
    // The slice start as a share of the picture's height.
    double start = 0;
    // Smear: the band at the tile's bottom and the picture's last strip (in picture rows of
    // the W-wide picture) stretched into it; empty when the band is thinner than 0.5 px.
    QRectF band;
    double strip = 0;
};

GlassSlice glassSliceFor(const GlassSliceInput &in);

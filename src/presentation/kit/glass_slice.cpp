/*
 * Works out which part of a picture a tile shows, as shares of the picture's height, and turns
 * that into a rectangle in tile coordinates. glassSliceFor settles the start, then tries the run,
 * the smear and the single slice in that order; input it cannot use comes back as Plain.
 */
#include "glass_slice.h"

#include <algorithm>
#include <cmath>

namespace {

bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0;
}

GlassSlice smearCascade(double w, double h, double g, double s0)
{
    GlassSlice out;
    out.mode = GlassSlice::Mode::Smear;
    const double s = std::clamp(s0, 0.0, 1.0);
    out.start = s;
    out.image = QRectF(0, -s * g, w, g);
    // With W 300, g 200, H 150 and a start of 0.5, 100 px of picture remain, so the band is the
    // lowest 50 px. The strip would be 10 and is raised to 12.
    const double visible = std::clamp(g - s * g, 0.0, g);
    out.strip = std::clamp(0.05 * g, 12.0, 200.0);
    const double rest = std::clamp(h - visible, 0.0, h);
    if (rest > 0.5)
        out.band = QRectF(0, h - rest, w, rest);
    return out;
}

} // namespace

GlassSlice glassSliceFor(const GlassSliceInput &in)
{
    const double w = in.width;
    const double h = in.height;
    GlassSlice plain;
    if (!positiveFinite(w) || !positiveFinite(h) || !in.aspect || !positiveFinite(*in.aspect))
        return plain;
    const double a = *in.aspect;
    double s0 = 0;
    if (in.sliceTop && in.referenceWidth && *in.referenceWidth > 0)
        s0 = std::clamp(*in.sliceTop / (*in.referenceWidth / a), 0.0, 1.0);
    else if (in.startFraction)
        s0 = std::clamp(*in.startFraction, 0.0, 1.0);
    else
        return plain;

    const double g = w / a;
    const double share = h / g;
    const double last = std::clamp(1 - share, 0.0, 1.0);

    if (in.count && *in.count > 1) {
        const int n = *in.count;
        double s = 0;
        // Slices sit back to back if they fit; otherwise the steps shrink so that the last tile
        // ends at the picture's bottom. With s0 0.1, share 0.3 and 4 tiles, last is 0.7 and the
        // starts are 0.1, 0.3, 0.5 and 0.7.
        if (s0 + share * (n - 1) <= last + 0.0001)
            s = s0 + share * in.index;
        else if (last > s0 + 0.0001)
            s = s0 + (last - s0) * in.index / (n - 1);
        else
            s = last;
        s = std::min(s, last);
        GlassSlice out;
        out.mode = GlassSlice::Mode::Run;
        out.start = s;
        out.image = QRectF(0, -s * g, w, g);
        return out;
    }

    double s = in.index * share + s0;
    if (s > last && in.smear && g >= 60)
        return smearCascade(w, h, g, s0);
    s = std::min(s, last);
    if (s > 0 || share < 1) {
        const double shown = std::max(w, h * a / (1 - s));
        if (std::isfinite(shown) && shown <= 4 * w) {
            GlassSlice out;
            out.mode = GlassSlice::Mode::Single;
            out.start = s;
            out.image = QRectF((w - shown) / 2, -s * shown / a, shown, shown / a);
            return out;
        }
    }
    return plain;
}

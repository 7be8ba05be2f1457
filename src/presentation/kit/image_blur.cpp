#include "image_blur.h"

#include <QtMath>

#include <array>
#include <vector>

namespace {

// One box pass of radius r along rows (horizontal) or columns, on four channels.
void boxPass(QImage &img, int r, bool horizontal)
{
    if (r < 1)
        return;
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const int window = 2 * r + 1;
    std::vector<QRgb> line(len);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb & {
            return horizontal ? reinterpret_cast<QRgb *>(img.scanLine(l))[i]
                              : reinterpret_cast<QRgb *>(img.scanLine(i))[l];
        };
        for (int i = 0; i < len; ++i)
            line[i] = at(i);
        std::array<int, 4> sum{0, 0, 0, 0};
        auto add = [&](QRgb p, int sign) {
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        // Edges repeat the border pixel.
        auto px = [&](int i) { return line[std::clamp(i, 0, len - 1)]; };
        for (int i = -r; i <= r; ++i)
            add(px(i), 1);
        for (int i = 0; i < len; ++i) {
            at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            add(px(i - r), -1);
            add(px(i + r + 1), 1);
        }
    }
}

} // namespace

QImage blurredImage(const QImage &source, qreal sigma)
{
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || img.isNull())
        return img;
    // Box width for three passes whose variance matches sigma.
    const qreal w = qSqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int r = std::max(1, qRound((w - 1.0) / 2.0));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
    return img;
}

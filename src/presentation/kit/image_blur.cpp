#include "image_blur.h"

#include <QtMath>

#include <algorithm>
#include <vector>

namespace {

// Division by the box's width, exact for every sum a box of 8-bit channels can reach, as a
// multiply and a shift: the plain division was most of a pass's time.
struct Divider
{
    explicit Divider(int d)
        : magic((quint64(1) << 32) / quint64(d) + 1)
    {
    }
    [[nodiscard]] int operator()(int n) const { return int((quint64(n) * magic) >> 32); }
    quint64 magic;
};

// One box pass of radius r along each row, on four channels; edges repeat the border pixel.
void boxPassRows(QImage &img, int r)
{
    const int w = img.width();
    const int window = 2 * r + 1;
    const Divider div(window);
    std::vector<QRgb> line(w);
    for (int y = 0; y < img.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        std::copy(row, row + w, line.begin());
        auto px = [&](int i) { return line[std::clamp(i, 0, w - 1)]; };
        int sa = 0;
        int sr = 0;
        int sg = 0;
        int sb = 0;
        for (int i = -r; i <= r; ++i) {
            const QRgb p = px(i);
            sa += qAlpha(p);
            sr += qRed(p);
            sg += qGreen(p);
            sb += qBlue(p);
        }
        for (int i = 0; i < w; ++i) {
            row[i] = qRgba(div(sr), div(sg), div(sb), div(sa));
            const QRgb out = px(i - r);
            const QRgb in = px(i + r + 1);
            sa += qAlpha(in) - qAlpha(out);
            sr += qRed(in) - qRed(out);
            sg += qGreen(in) - qGreen(out);
            sb += qBlue(in) - qBlue(out);
        }
    }
}

// The same pass down each column, walked row by row with one running sum per column, so it
// reads the picture in memory order instead of one pixel per row at a time.
void boxPassColumns(QImage &img, int r)
{
    const int w = img.width();
    const int h = img.height();
    const int window = 2 * r + 1;
    const Divider div(window);
    const QImage source = img.copy();
    auto row = [&](int y) { return reinterpret_cast<const QRgb *>(source.constScanLine(std::clamp(y, 0, h - 1))); };
    std::vector<int> sums(size_t(w) * 4, 0);
    for (int i = -r; i <= r; ++i) {
        const QRgb *line = row(i);
        for (int x = 0; x < w; ++x) {
            int *s = &sums[size_t(x) * 4];
            s[0] += qAlpha(line[x]);
            s[1] += qRed(line[x]);
            s[2] += qGreen(line[x]);
            s[3] += qBlue(line[x]);
        }
    }
    for (int y = 0; y < h; ++y) {
        auto *target = reinterpret_cast<QRgb *>(img.scanLine(y));
        const QRgb *out = row(y - r);
        const QRgb *in = row(y + r + 1);
        for (int x = 0; x < w; ++x) {
            int *s = &sums[size_t(x) * 4];
            target[x] = qRgba(div(s[1]), div(s[2]), div(s[3]), div(s[0]));
            s[0] += qAlpha(in[x]) - qAlpha(out[x]);
            s[1] += qRed(in[x]) - qRed(out[x]);
            s[2] += qGreen(in[x]) - qGreen(out[x]);
            s[3] += qBlue(in[x]) - qBlue(out[x]);
        }
    }
}

void boxPass(QImage &img, int r, bool horizontal)
{
    if (r < 1 || img.isNull())
        return;
    if (horizontal)
        boxPassRows(img, r);
    else
        boxPassColumns(img, r);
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

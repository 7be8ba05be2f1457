#pragma once

#include <QImage>

// A Gaussian blur of `sigma` pixels, approximated by three box passes each way (close to the
// true curve and linear in the image size). The result is premultiplied ARGB of the same size.
QImage blurredImage(const QImage &source, qreal sigma);

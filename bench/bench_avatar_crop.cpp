// What loading a large photo into the avatar crop editor costs: for a 12 MP JPEG, a 48 MP JPEG
// and a 48 MP PNG (generated at run time) the time until the image is ready, the longest stall
// of the UI thread meanwhile (a 1 ms timer probe), the peak growth of the resident memory, and
// the export (render, PNG encode, write) with the PNG's size; then the scaled decode of the
// 12 MP JPEG against a full-resolution decode of the same file.
// Targets: 12 MP ready in 300 ms or less, no stall above 50 ms, both 48 MP files loaded,
// export in 100 ms or less, peak growth under 100 MB.
//
//   build/bench/bench_avatar_crop
//
// With a file, only that file is loaded, and the process's own peak resident memory is printed
// too: the pictures that cost the most for their file size (bench/avatar_big_pngs.py writes
// them) must stay under 300 MB and 2 s, or be refused from their header.
//
//   build/bench/bench_avatar_crop <picture>

#include "features/profile/presentation/avatar_crop_state.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// A field of /proc/self/status in KB: VmRSS the resident memory now, VmHWM its peak so far.
qint64 statusKb(const char *field = "VmRSS:")
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 residentKb()
{
    return statusKb();
}

// A photo-like picture: gradients and noise, so the encoders do real work.
QString writePhoto(const QString &dir, const char *name, QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb((x * 7 + y) & 255, (y * 3) & 255, ((x ^ y) * 13) & 255);
    }
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    QImageWriter writer(path, format);
    writer.setQuality(85);
    return writer.write(image) ? path : QString();
}

void measure(const char *label, const QString &path)
{
    AvatarCropState crop;
    QElapsedTimer probeClock;
    qint64 longest = 0;
    qint64 last = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = probeClock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    const qint64 before = residentKb();
    qint64 peak = before;
    QTimer memory;
    memory.setInterval(5);
    QObject::connect(&memory, &QTimer::timeout, [&] { peak = std::max(peak, residentKb()); });
    probeClock.start();
    probe.start();
    memory.start();
    QElapsedTimer t;
    t.start();
    crop.setSource(path);
    while (crop.loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const qint64 ready = t.elapsed();
    probe.stop();
    memory.stop();
    peak = std::max(peak, residentKb());
    if (!crop.ready()) {
        std::printf("%-10s failed: %s\n", label, qPrintable(crop.loadError()));
        return;
    }
    QString file;
    QObject::connect(&crop, &AvatarCropState::exported, [&file](const QString &f) { file = f; });
    t.restart();
    crop.confirm();
    while (file.isEmpty() && crop.exporting() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 exportMs = t.elapsed();
    const qint64 size = QFileInfo(file).size();
    QFile::remove(file);
    std::printf("%-10s ready %4lld ms, longest UI stall %3lld ms, peak growth %4lld MB, export %3lld ms, PNG %lld KB\n",
                label, ready, longest, (peak - before) / 1024, exportMs, size / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc > 1) {
        const QString path = QString::fromLocal8Bit(argv[1]);
        QElapsedTimer t;
        t.start();
        const AvatarImage::Loaded loaded = AvatarImage::load(path);
        const qint64 ms = t.elapsed();
        std::printf("%s: %s in %lld ms, peak resident %lld MB\n", qPrintable(QFileInfo(path).fileName()),
                    loaded.image.isNull() ? qPrintable(loaded.error)
                                          : qPrintable(QStringLiteral("%1x%2").arg(loaded.image.width()).arg(loaded.image.height())),
                    ms, statusKb("VmHWM:") / 1024);
        measure("crop state", path);
        return 0;
    }
    QTemporaryDir dir;
    const QString jpg12 = writePhoto(dir.path(), "12mp.jpg", QSize(4000, 3000), "JPEG");
    const QString jpg48 = writePhoto(dir.path(), "48mp.jpg", QSize(8000, 6000), "JPEG");
    const QString png48 = writePhoto(dir.path(), "48mp.png", QSize(8000, 6000), "PNG");
    measure("12 MP JPEG", jpg12);
    measure("48 MP JPEG", jpg48);
    measure("48 MP PNG", png48);

    QElapsedTimer t;
    t.start();
    const AvatarImage::Loaded scaled = AvatarImage::load(jpg12);
    const qint64 scaledMs = t.elapsed();
    t.restart();
    QImageReader full(jpg12);
    full.setAllocationLimit(1024);
    const QImage fullImage = full.read();
    const qint64 fullMs = t.elapsed();
    std::printf("12 MP JPEG scaled decode %lld ms, full decode %lld ms, ratio %.2f (%dx%d vs %dx%d)\n", scaledMs, fullMs,
                fullMs > 0 ? double(scaledMs) / fullMs : 0.0, scaled.image.width(), scaled.image.height(),
                fullImage.width(), fullImage.height());
    return 0;
}

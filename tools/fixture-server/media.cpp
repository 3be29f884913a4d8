// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "media.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace media {

namespace {

void appendLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

} // namespace

QByteArray wavTone(double frequency, int seconds, int sampleRate)
{
    const quint32 samples = quint32(seconds) * quint32(sampleRate);
    const quint32 dataBytes = samples * 2;
    QByteArray out;
    out.append("RIFF");
    appendLe32(out, 36 + dataBytes);
    out.append("WAVE");
    out.append("fmt ");
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, 1); // mono
    appendLe32(out, quint32(sampleRate));
    appendLe32(out, quint32(sampleRate) * 2);
    appendLe16(out, 2);
    appendLe16(out, 16);
    out.append("data");
    appendLe32(out, dataBytes);

    out.resize(qsizetype(44 + dataBytes));
    char* sample = out.data() + 44;
    // The tone and the slow swell are advanced by rotating unit vectors, one step per sample.
    const double stepCos = std::cos(2 * std::numbers::pi * frequency / sampleRate);
    const double stepSin = std::sin(2 * std::numbers::pi * frequency / sampleRate);
    const double swellStepCos = std::cos(2 * std::numbers::pi / sampleRate);
    const double swellStepSin = std::sin(2 * std::numbers::pi / sampleRate);
    double toneCos = 1, toneSin = 0, swellCos = 1, swellSin = 0;
    const double fade = 0.05 * sampleRate;
    for (quint32 i = 0; i < samples; ++i) {
        // A swell once a second makes the position audible while seeking.
        double amplitude = 0.22 + 0.08 * swellCos;
        amplitude *= std::min(1.0, std::min(i / fade, (samples - i) / fade));
        qToLittleEndian(qint16(std::lround(amplitude * toneSin * 32767)), sample);
        sample += 2;
        const double nextCos = toneCos * stepCos - toneSin * stepSin;
        toneSin = toneSin * stepCos + toneCos * stepSin;
        toneCos = nextCos;
        const double nextSwell = swellCos * swellStepCos - swellSin * swellStepSin;
        swellSin = swellSin * swellStepCos + swellCos * swellStepSin;
        swellCos = nextSwell;
    }
    return out;
}

QString initialsOf(const QString& title)
{
    QString initials;
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const QChar first = word.front();
        if (first.isLetter() && first.isUpper())
            initials += first;
        if (initials.size() == 2)
            break;
    }
    if (initials.isEmpty() && !words.isEmpty())
        initials = words.first().left(1).toUpper();
    return initials;
}

QByteArray coverImage(const QString& title, uint seed, int size, const char* format)
{
    QImage image(size, size, QImage::Format_RGB32);
    const QColor base = QColor::fromHsv(int(seed % 360), 150, 150);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, base.lighter(125));
    gradient.setColorAt(1, base.darker(160));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 90), std::max(2, size / 60)));
    const int margin = size / 12;
    painter.drawRect(margin, margin, size - 2 * margin, size - 2 * margin);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(8, size * 2 / 5));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, initialsOf(title));
    painter.end();
    return encode(image, format);
}

QByteArray waveformImage(uint seed, bool spectrogram)
{
    const int width = 400;
    const int height = spectrogram ? 160 : 100;
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    if (spectrogram) {
        for (int x = 0; x < width; x += 4) {
            for (int y = 0; y < height; y += 4) {
                const double energy = (1.0 - double(y) / height) * random.bounded(1.0);
                painter.fillRect(x, height - y - 4, 4, 4, QColor::fromHsvF(0.7 - 0.7 * energy, 0.9, energy));
            }
        }
    } else {
        image.fill(Qt::white);
        painter.setPen(QColor(0x33, 0x55, 0x99));
        for (int x = 0; x < width; ++x) {
            const int half = int((0.15 + 0.8 * random.bounded(1.0)) * height / 2);
            painter.drawLine(x, height / 2 - half, x, height / 2 + half);
        }
    }
    painter.end();
    return encode(image, "PNG");
}

} // namespace media

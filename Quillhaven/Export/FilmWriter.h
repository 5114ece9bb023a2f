#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace qh {

// Writes an H.264 film in MP4 from QImage frames through libav: libx264 at the veryfast
// preset, yuv420p, 30 frames a second (frame k at k/30 s), 8 Mbit/s, the index at the
// front. The film is written to a temporary file beside the chosen one and renamed over
// it by finish(); a writer destroyed before that removes its temporary file, so a failed
// or stopped film leaves whatever file was there untouched.
class FilmWriter {
public:
    struct Settings {
        int width = 1600;
        int height = 1000;
        int frameRate = 30;
        qint64 bitRate = 8'000'000;
    };

    explicit FilmWriter(QString path);
    FilmWriter(QString path, Settings settings);
    ~FilmWriter();
    FilmWriter(const FilmWriter&) = delete;
    FilmWriter& operator=(const FilmWriter&) = delete;

    // Each step returns the error that ended the film, in libav's own words; after an
    // error the writer takes nothing more.
    std::optional<QString> start();
    // Encodes `frame` (scaled to the film's size when it differs) `times` times in a row.
    std::optional<QString> append(const QImage& frame, int times = 1);
    std::optional<QString> finish();

    qint64 framesWritten() const;
    const QString& temporaryPath() const;

private:
    struct Native;
    std::unique_ptr<Native> d;
};

} // namespace qh

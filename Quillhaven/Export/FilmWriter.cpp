/*
 * Encodes a run of images into an MP4 film through libav. Every libav object and the writer's
 * progress live in the Native struct behind d. start() reserves a temporary file beside the target
 * and sets up the muxer, encoder, frame and scaler. append() converts each image to YUV and
 * encodes it one or more times, and finish() drains the encoder, writes the trailer and renames
 * the temporary file over the target. Calls must come in that order, and after any failure the
 * failed flag makes append and finish refuse. Native's destructor frees whatever was allocated and
 * deletes the temporary file unless finish succeeded.
 */
#include "Export/FilmWriter.h"

#include "Support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace qh {

namespace {

// Gives libav's own message for an error code, decoded from the local 8-bit encoding.
QString libavText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// The dictionary that keeps libav from reading the path as anything but a local file.
AVDictionary* fileOnly()
{
    // The caller owns the returned dictionary and must free it with av_dict_free, as start does
    // right after avio_open2.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

} // namespace

struct FilmWriter::Native {
    QString path;
    Settings settings;
    QString temporary;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // Presentation timestamp of the next frame in codec ticks; since each frame takes one tick, it
    // also counts the frames encoded so far.
    qint64 next = 0;
    // Once set it stays set: append and finish both refuse any further work.
    bool failed = false;
    // Set only after the rename succeeds, so the destructor does not try to remove a temporary
    // file that now carries the final name.
    bool finished = false;

    // Frees in the reverse order of setup, so a writer that failed partway through start still
    // releases whatever it did allocate.
    ~Native()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            // The output file opened with avio_open2 is closed here because avformat_free_context
            // does not close pb.
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
        if (!finished && !temporary.isEmpty())
            QFile::remove(temporary);
    }

    // Marks the writer as failed and hands the message back, so callers can write return
    // d->fail(...) in one step.
    std::optional<QString> fail(const QString& text)
    {
        failed = true;
        return text;
    }
    std::optional<QString> fail(int code) { return fail(libavText(code)); }

    // Sends a frame (none: the end) and writes every packet the encoder has ready.
    std::optional<QString> encode(const AVFrame* input)
    {
        // A null input puts the encoder into draining mode; receive then yields the held packets
        // until it reports AVERROR_EOF.
        if (int error = avcodec_send_frame(codec, input); error < 0)
            return fail(error);
        for (;;) {
            const int error = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input and EOF means draining is done; neither is
            // an error, so both end this call quietly.
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
                return std::nullopt;
            if (error < 0)
                return fail(error);
            // Every frame lasts one tick, so the film's length counts the last frame too.
            if (packet->duration == 0)
                packet->duration = 1;
            // Packet times come out in codec ticks of 1/frameRate s and are converted to the
            // stream's time base, which the muxer may change while writing the header.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (int written = av_interleaved_write_frame(format, packet); written < 0)
                return fail(written);
        }
    }
};

// Delegates to the full constructor with the default Settings.
FilmWriter::FilmWriter(QString path)
    : FilmWriter(std::move(path), Settings())
{
}

FilmWriter::FilmWriter(QString path, Settings settings)
    : d(std::make_unique<Native>())
{
    // The path is made absolute once, so a later change of working directory cannot change where
    // the film or its temporary file lands.
    d->path = QFileInfo(path).absoluteFilePath();
    d->settings = settings;
}

FilmWriter::~FilmWriter() = default;

qint64 FilmWriter::framesWritten() const
{
    return d->next;
}

const QString& FilmWriter::temporaryPath() const
{
    return d->temporary;
}

std::optional<QString> FilmWriter::start()
{
    // libav reports through our errors, not on the terminal.
    av_log_set_level(AV_LOG_ERROR);
    const Settings& s = d->settings;
    {
        // A name of our own in the chosen folder, so the final rename stays on one disk.
        // Made with the rights any new file gets, so the person's umask decides who may
        // read the film, as for every other export.
        const QString name = QFileInfo(d->path).absolutePath() + QStringLiteral("/.quillhaven-film-")
            + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".mp4");
        // O_EXCL makes the open fail if the name already exists, so no existing file is taken
        // over; the descriptor is closed at once because libav opens the path again itself.
        const int reserved
            = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (reserved < 0)
            return d->fail(ChildProcess::systemText(errno));
        ::close(reserved);
        // Recorded only after the file exists, so the destructor only ever removes a file this
        // writer created.
        d->temporary = name;
    }
    const QByteArray url = "file:" + QFile::encodeName(d->temporary);

    if (int error = avformat_alloc_output_context2(&d->format, nullptr, "mp4", url.constData()); error < 0)
        return d->fail(error);
    // Kept on the format context so any I/O the muxer opens by itself is limited to the file
    // protocol as well; av_strdup is used because the context frees this string.
    d->format->protocol_whitelist = av_strdup("file");

    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        return d->fail(libavText(AVERROR_ENCODER_NOT_FOUND));
    d->codec = avcodec_alloc_context3(encoder);
    d->stream = avformat_new_stream(d->format, nullptr);
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    // One check covers all four allocations; Native's destructor frees whichever of them did
    // succeed.
    if (!d->codec || !d->stream || !d->frame || !d->packet)
        return d->fail(libavText(AVERROR(ENOMEM)));

    AVCodecContext* c = d->codec;
    c->width = s.width;
    c->height = s.height;
    // One tick per frame: at a frameRate of 30, frame k gets pts k and shows at k/30 s.
    c->time_base = AVRational { 1, s.frameRate };
    c->framerate = AVRational { s.frameRate, 1 };
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->bit_rate = s.bitRate;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    // MP4 wants the codec headers in extradata rather than in the stream, so the encoder has to be
    // told before avcodec_open2.
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    if (int error = avcodec_open2(c, encoder, nullptr); error < 0)
        return d->fail(error);
    // Copies the opened encoder's parameters, extradata included, to the stream so the header can
    // describe it.
    if (int error = avcodec_parameters_from_context(d->stream->codecpar, c); error < 0)
        return d->fail(error);
    d->stream->time_base = c->time_base;

    d->frame->format = c->pix_fmt;
    d->frame->width = s.width;
    d->frame->height = s.height;
    d->frame->color_primaries = c->color_primaries;
    d->frame->color_trc = c->color_trc;
    d->frame->colorspace = c->colorspace;
    d->frame->color_range = c->color_range;
    // Alignment 0 lets libav choose the alignment of the frame's planes.
    if (int error = av_frame_get_buffer(d->frame, 0); error < 0)
        return d->fail(error);

    // Input and output sizes are the same, so the scaler only converts RGB32 to YUV420P; append
    // resizes images beforehand.
    d->scaler = sws_getContext(s.width, s.height, AV_PIX_FMT_RGB32, s.width, s.height, AV_PIX_FMT_YUV420P,
        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d->scaler)
        return d->fail(libavText(AVERROR(EINVAL)));
    // Full-range RGB in, BT.709 limited range out: what the stream says it carries.
    sws_setColorspaceDetails(d->scaler, sws_getCoefficients(SWS_CS_DEFAULT), 1,
        sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);

    AVDictionary* io = fileOnly();
    const int opened = avio_open2(&d->format->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &io);
    // The dictionary is freed whether or not the open succeeded.
    av_dict_free(&io);
    if (opened < 0)
        return d->fail(opened);
    AVDictionary* header = nullptr;
    // Faststart moves the index to the front when av_write_trailer runs, so the film can start
    // playing before it has been read to the end.
    av_dict_set(&header, "movflags", "+faststart", 0);
    const int written = avformat_write_header(d->format, &header);
    av_dict_free(&header);
    if (written < 0)
        return d->fail(written);
    return std::nullopt;
}

std::optional<QString> FilmWriter::append(const QImage& image, int times)
{
    // A null scaler means start never reached its end; refusing also sets failed, so one misuse
    // ends the writer.
    if (d->failed || !d->scaler || d->finished)
        return d->fail(QStringLiteral("the film was not started"));
    const Settings& s = d->settings;
    // These formats already have the four-byte pixels AV_PIX_FMT_RGB32 reads; any other format is
    // converted first.
    QImage source = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
            || image.format() == QImage::Format_ARGB32_Premultiplied
        ? image
        : image.convertToFormat(QImage::Format_RGB32);
    if (source.size() != QSize(s.width, s.height))
        source = source.scaled(s.width, s.height);
    // The encoder may still hold a reference to the frame's buffers from the previous call; this
    // gives the frame buffers of its own before they are overwritten.
    if (int error = av_frame_make_writable(d->frame); error < 0)
        return d->fail(error);
    const uint8_t* planes[1] = { source.constBits() };
    const int strides[1] = { int(source.bytesPerLine()) };
    sws_scale(d->scaler, planes, strides, 0, s.height, d->frame->data, d->frame->linesize);
    // One converted picture is repeated with consecutive pts, so times 60 at 30 fps holds it for
    // two seconds; times of 0 or less writes nothing.
    for (int i = 0; i < times; ++i) {
        d->frame->pts = d->next;
        if (auto error = d->encode(d->frame))
            return error;
        ++d->next;
    }
    return std::nullopt;
}

std::optional<QString> FilmWriter::finish()
{
    if (d->failed || !d->scaler || d->finished)
        return d->fail(QStringLiteral("the film was not started"));
    // A null frame drains the encoder, writing out every packet it still holds.
    if (auto error = d->encode(nullptr))
        return error;
    if (int error = av_write_trailer(d->format); error < 0)
        return d->fail(error);
    // Closed before the rename, so all the data is written when the file takes its final name.
    if (int error = avio_closep(&d->format->pb); error < 0)
        return d->fail(error);
    // Over the chosen file in one step; rename() replaces an existing file atomically.
    if (std::rename(QFile::encodeName(d->temporary).constData(), QFile::encodeName(d->path).constData()) != 0)
        return d->fail(ChildProcess::systemText(errno));
    // From here on the destructor leaves the renamed file alone.
    d->finished = true;
    return std::nullopt;
}

} // namespace qh

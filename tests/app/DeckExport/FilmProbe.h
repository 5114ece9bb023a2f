/*
 * Reads a film back with libav for tests: it opens the container, picks the best video stream,
 * records its codec, size, colour space and duration, counts its packets, finds the earliest
 * timestamp, and decodes only the first frame into an RGB32 QImage. readFilm fills FilmFacts as it
 * goes and returns what it has when a step fails, so opened, codec and first show how far reading
 * got.
 */
#pragma once

#include <QImage>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace qh::test {

// What a film file holds, read back with libav: its video stream and its first frame.
struct FilmFacts {
    bool opened = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    qint64 frames = 0; // packets counted
    double seconds = 0;
    qint64 firstTime = -1; // in the stream's time base
    AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
    QImage first; // the first frame, decoded to RGB
};

inline FilmFacts readFilm(const QString& path)
{
    FilmFacts facts;
    AVFormatContext* format = nullptr;
    const QByteArray name = path.toLocal8Bit();
    // A file that can't be opened returns the defaults, with opened false.
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return facts;
    // opened records whether stream information was found, not only whether the open succeeded.
    facts.opened = avformat_find_stream_info(format, nullptr) >= 0;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // With no video stream the input is closed and codec stays AV_CODEC_ID_NONE.
    if (index < 0) {
        avformat_close_input(&format);
        return facts;
    }
    AVStream* stream = format->streams[index];
    facts.codec = stream->codecpar->codec_id;
    facts.width = stream->codecpar->width;
    facts.height = stream->codecpar->height;
    facts.colorspace = stream->codecpar->color_space;
    // The container duration is in AV_TIME_BASE units, so dividing gives seconds.
    facts.seconds = double(format->duration) / AV_TIME_BASE;

    const AVCodec* decoder = avcodec_find_decoder(facts.codec);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, stream->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Drains decoded frames only until the first is captured; once first is set the loop stops
    // receiving.
    const auto take = [&] {
        while (facts.first.isNull() && avcodec_receive_frame(codec, frame) == 0) {
            QImage image(frame->width, frame->height, QImage::Format_RGB32);
            SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                frame->width, frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
            // Converts from BT.709 limited-range input to full-range RGB, with neutral brightness,
            // contrast and saturation.
            sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_ITU709), 0,
                sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            // sws_scale writes straight into the QImage's pixels, one plane with the image's own
            // stride.
            uint8_t* planes[1] = { image.bits() };
            const int strides[1] = { int(image.bytesPerLine()) };
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sws_freeContext(scaler);
            facts.first = image;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            // Keeps the smallest timestamp, since packets can come in decode order rather than
            // presentation order.
            if (facts.firstTime < 0 || packet->pts < facts.firstTime)
                facts.firstTime = packet->pts;
            ++facts.frames;
            // Packets go to the decoder only until a frame is captured; the rest are just counted.
            if (facts.first.isNull()) {
                avcodec_send_packet(codec, packet);
                take();
            }
        }
        av_packet_unref(packet);
    }
    // A null packet flushes the decoder, so a frame it held back is still delivered to take.
    avcodec_send_packet(codec, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return facts;
}

} // namespace qh::test

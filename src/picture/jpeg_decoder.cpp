#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "picture/decoder_support.h"

namespace tarvelon::picture_detail {
namespace {

// Each scan of a progressive JPEG is a pass over the coefficients of the whole picture, and
// libjpeg takes any number of them, a repeated scan only warned about: a small file of a
// thousand scans takes many seconds (docs/safety.md). Encoders write about ten
// (libjpeg's progressive script ten for colour and six for grey, Photoshop three to five). A
// file is refused past 16 scans, or past as many as make 256 million pixels read scan by
// scan on a smaller picture, 100 at most.
constexpr int kMinScanLimit = 16;
constexpr int kMaxScanLimit = 100;
constexpr std::int64_t kScannedPixelBudget = std::int64_t{256} << 20;

int ScanLimit(std::int64_t pixels) {
    return int(std::clamp<std::int64_t>(kScannedPixelBudget / std::max<std::int64_t>(pixels, 1),
                                        kMinScanLimit, kMaxScanLimit));
}

// libjpeg's error handler, extended with where to jump on a failure and whether the data
// ended early: libjpeg makes up the rest of a scan that stops (with a warning only).
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
    bool dataEndedEarly = false;
    int scanLimit = kMaxScanLimit;
    bool tooManyScans = false;
};

[[noreturn]] void OnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->failed, 1);
}

// Warnings have level -1; trace messages, which are only ever chatter, higher levels.
void OnMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    const int code = errors->manager.msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        errors->dataEndedEarly = true;
}

// Called by libjpeg as it reads, between scans too.
void OnProgress(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (info->is_decompressor && info->input_scan_number > errors->scanLimit) {
        errors->tooManyScans = true;
        OnError(common);
    }
}

struct JpegReader {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    JpegReader() {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = &OnError;
        errors.manager.emit_message = &OnMessage;
        progress.progress_monitor = &OnProgress;
    }
    ~JpegReader() { jpeg_destroy_decompress(&info); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
};

struct JpegBuffers {
    DecodedPicture picture;
    std::unique_ptr<std::uint8_t[]> row;  // one row of grey or CMYK samples
};

enum class JpegOutcome { Decoded, Failed, TooLarge };

// Grey and CMYK rows come from libjpeg as they are stored; colour rows straight as pixels.
void ConvertRow(const std::uint8_t* in, std::uint32_t* out, int widthPx, int components) {
    if (components == 1) {
        for (int x = 0; x < widthPx; ++x) out[x] = Rgb(in[x], in[x], in[x]);
        return;
    }
    // Inverted CMYK as Adobe's programs write it: each colour sample is already its ink's
    // complement, scaled by the black sample's.
    for (int x = 0; x < widthPx; ++x, in += 4) {
        const unsigned k = in[3];
        out[x] = Rgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

// Only trivially destructible locals live here: libjpeg leaves by longjmp on any failure.
JpegOutcome ReadJpeg(JpegReader& reader, std::span<const std::uint8_t> data, JpegBuffers& buffers,
                     bool forReading) {
    jpeg_decompress_struct* info = &reader.info;
    if (setjmp(reader.errors.failed)) return JpegOutcome::Failed;
    jpeg_create_decompress(info);
    info->progress = &reader.progress;
    jpeg_mem_src(info, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return JpegOutcome::Failed;
    int reduction = 1;
    if (TooLarge(info->image_width, info->image_height)) {
        // Reduced while it decodes: libjpeg's scaled decoding makes each 8 x 8 block 4 x 4. A
        // progressive file would keep every coefficient of the whole picture meanwhile.
        if (!forReading || jpeg_has_multiple_scans(info) ||
            !Reducible(info->image_width, info->image_height))
            return JpegOutcome::TooLarge;
        info->scale_num = 1;
        info->scale_denom = 2;
        reduction = 2;
    }
    reader.errors.scanLimit = ScanLimit(std::int64_t{info->image_width} * info->image_height);
    if (info->num_components == 3) info->out_color_space = JCS_EXT_BGRX;
    // A reduced colour picture is read as its luminance alone, libjpeg's Y: a quarter of the
    // memory its colour pixels would take.
    if (reduction > 1 && info->jpeg_color_space == JCS_YCbCr) info->out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(info);
    const int components = info->output_components;
    const J_COLOR_SPACE space = info->out_color_space;
    if (!(space == JCS_EXT_BGRX || (space == JCS_GRAYSCALE && components == 1) ||
          (space == JCS_CMYK && components == 4)))
        return JpegOutcome::Failed;
    const int width = int(info->output_width);
    const int height = int(info->output_height);
    if (forReading && space == JCS_GRAYSCALE) {
        // Grey rows straight into the picture's levels.
        buffers.picture = BlankGrey(width, height);
        buffers.picture.reduction = reduction;
        std::uint8_t* const grey = buffers.picture.grey.get();
        if (!grey) return JpegOutcome::Failed;
        while (info->output_scanline < info->output_height) {
            JSAMPROW row = grey + std::size_t(info->output_scanline) * std::size_t(width);
            if (jpeg_read_scanlines(info, &row, 1) != 1) return JpegOutcome::Failed;
        }
        jpeg_finish_decompress(info);
        return JpegOutcome::Decoded;
    }
    buffers.picture = Blank(width, height);
    buffers.picture.reduction = reduction;
    std::uint32_t* const pixels = buffers.picture.pixels.get();
    if (!pixels) return JpegOutcome::Failed;
    if (space != JCS_EXT_BGRX) {
        buffers.row.reset(new (std::nothrow) std::uint8_t[std::size_t(width) * components]);
        if (!buffers.row) return JpegOutcome::Failed;
    }
    while (info->output_scanline < info->output_height) {
        std::uint32_t* out = pixels + std::size_t(info->output_scanline) * width;
        JSAMPROW row = buffers.row ? buffers.row.get() : reinterpret_cast<JSAMPROW>(out);
        if (jpeg_read_scanlines(info, &row, 1) != 1) return JpegOutcome::Failed;
        if (buffers.row) ConvertRow(buffers.row.get(), out, width, components);
    }
    jpeg_finish_decompress(info);
    return JpegOutcome::Decoded;
}

// libjpeg makes up the end of a JPEG that stops early (with a warning at most), so the
// markers are walked to the end-of-image marker after the last scan.
DecodedPicture CheckJpeg(std::span<const std::uint8_t> data) {
    const std::uint8_t* bytes = data.data();
    const std::size_t size = data.size();
    constexpr std::uint8_t kEndOfImage = 0xD9, kStartOfScan = 0xDA;
    const auto standalone = [](std::uint8_t marker) {
        return marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7);
    };
    std::size_t at = 2;  // after the start-of-image marker
    for (;;) {
        while (at < size && bytes[at] != 0xFF) ++at;  // bytes between segments are skipped
        while (at < size && bytes[at] == 0xFF) ++at;  // and fill bytes
        if (at >= size) return Truncated();
        const std::uint8_t marker = bytes[at++];
        if (marker == kEndOfImage) return {};
        if (standalone(marker)) continue;
        if (at + 2 > size) return Truncated();
        at += std::size_t(bytes[at]) << 8 | bytes[at + 1];
        if (at > size) return Truncated();
        if (marker != kStartOfScan) continue;
        // Entropy-coded data: 0xFF is followed by 0 (a data byte) or a restart marker, until
        // the next marker.
        for (;; ++at) {
            if (at + 1 >= size) return Truncated();
            if (bytes[at] == 0xFF && bytes[at + 1] != 0 &&
                !(bytes[at + 1] >= 0xD0 && bytes[at + 1] <= 0xD7))
                break;
        }
    }
}

}  // namespace

DecodedPicture DecodeJpeg(std::span<const std::uint8_t> data, PictureLayout layout) {
    if (DecodedPicture checked = CheckJpeg(data); !checked.ok()) return checked;
    JpegReader reader;
    JpegBuffers buffers;
    switch (ReadJpeg(reader, data, buffers, layout == PictureLayout::ForReading)) {
        case JpegOutcome::Decoded:
            if (reader.errors.dataEndedEarly) return Truncated();
            return std::move(buffers.picture);
        case JpegOutcome::TooLarge:
            return TooLargeFailure(reader.info.image_width, reader.info.image_height,
                                   layout == PictureLayout::ForReading &&
                                           !jpeg_has_multiple_scans(&reader.info)
                                       ? kMaxReducedPicturePixels
                                       : kMaxPicturePixels);
        case JpegOutcome::Failed:
            if (reader.errors.tooManyScans) {
                return Failure(PictureError::TooLarge,
                               "more than " + std::to_string(reader.errors.scanLimit) + " scans");
            }
            break;
    }
    return Failure(PictureError::Corrupt, kUnreadableData);
}

}  // namespace tarvelon::picture_detail

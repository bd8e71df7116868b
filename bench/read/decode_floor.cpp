// The decode floor of a call over many picture files: each file read whole and decoded row
// by row by libpng or libjpeg alone into one row buffer, on one thread, nothing else done.
//   decode_floor FILE...
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// After <cstdio>: jpeglib.h uses size_t and FILE without including them.
#include <jpeglib.h>
#include <png.h>

namespace {

// A read cursor over bytes that ReadPng's caller owns; the read callback moves it forward.
struct Source {
    const std::vector<unsigned char>* bytes;
    std::size_t at = 0;
};

void ReadPng(const std::vector<unsigned char>& bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Source source{&bytes};
    // libpng's default error handling jumps back here, so a damaged file is dropped and the run
    // goes on to the next one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t length) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        // libpng expects exactly the length it asks for, and png_error does not return: with 5
        // bytes in the file, the first request for the 8-byte signature gives 0 + 8 > 5 and ends
        // the decode.
        if (s->at + length > s->bytes->size()) png_error(p, "short");
        std::copy_n(s->bytes->data() + s->at, length, out);
        s->at += length;
    });
    png_read_info(png, info);
    std::vector<unsigned char> row(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
        png_read_row(png, row.data(), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

// The manager must stay the first member: error_exit gets only a pointer to it and casts that back
// to JpegError to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void ReadJpeg(const std::vector<unsigned char>& bytes) {
    jpeg_decompress_struct jpeg{};
    JpegError error{};
    jpeg.err = jpeg_std_error(&error.manager);
    // The library's own error_exit ends the process; this one must not return either, so it jumps.
    error.manager.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
    };
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&jpeg);
        return;
    }
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&jpeg, TRUE);
    jpeg_start_decompress(&jpeg);
    // The output sizes are set by jpeg_start_decompress; 4000 pixels of 3 components need 12000
    // bytes.
    std::vector<unsigned char> row(std::size_t(jpeg.output_width) * jpeg.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (jpeg.output_scanline < jpeg.output_height) jpeg_read_scanlines(&jpeg, rows, 1);
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        // FF D8 opens a JPEG. The rest, empty files included, goes to ReadPng, which gives up at
        // the signature if it is no PNG.
        if (bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
            ReadJpeg(bytes);
        else
            ReadPng(bytes);
    }
    return 0;
}

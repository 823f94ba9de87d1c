#include "camera/jpeg_decode.h"

#include <cstdio> // jpeglib.h needs FILE
#include <csetjmp>

#include <jpeglib.h>

namespace psd {

namespace {

struct ErrorManager {
    jpeg_error_mgr base; // first: libjpeg hands this back as the whole
    std::jmp_buf failed;
};

[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->failed, 1);
}

void quiet(j_common_ptr) {}

} // namespace

// No object with a destructor lives in this frame: a failure leaves it by
// longjmp.
bool decodeJpeg(const unsigned char* data, std::size_t n, int maxSide, cv::Mat& picture)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = fail;
    errors.base.output_message = quiet;
    if (setjmp(errors.failed)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(n));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0
        || info.image_width > static_cast<unsigned>(maxSide) || info.image_height > static_cast<unsigned>(maxSide)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    picture.create(static_cast<int>(info.output_height), static_cast<int>(info.output_width), CV_8UC3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.ptr(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace psd

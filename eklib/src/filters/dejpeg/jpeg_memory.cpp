// Baseline JPEG to and from memory through libjpeg, with the coder's fatal
// errors trapped by setjmp/longjmp. Between each setjmp and the coder calls
// that may jump back to it there are only C structs and plain values.
#include "filters/dejpeg/jpeg_memory.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// The error manager: a fatal error jumps back to the trap; warnings (a
// damaged stream the decoder can still read) are kept quiet.
struct ErrorTrap {
  jpeg_error_mgr pub;
  std::jmp_buf back;
};

void trapFatal(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorTrap*>(c->err)->back, 1); }
void quiet(j_common_ptr) {}

void armTrap(ErrorTrap* trap) {
  jpeg_std_error(&trap->pub);
  trap->pub.error_exit = trapFatal;
  trap->pub.output_message = quiet;
}

// The destination: the caller's JpegBuffer, grown by doubling whenever the
// coder fills it; a buffer of fixed size fails the coder instead. The
// buffer's fields are updated at every growth, so that it
// owns exactly what was allocated also when the coder gives up half way
// (libjpeg's own memory destination keeps the grown block to itself until the
// stream ends, and loses it on an error).
struct GrowingDestination {
  jpeg_destination_mgr pub;
  JpegBuffer* out;
  bool fixed;  // the caller's memory: it cannot grow
  // A full fixed buffer: the coder asks for room as soon as the last byte is
  // written, also when the stream ends there. It gets this one spare byte;
  // writing into it means the stream does not fit.
  bool spare;
  JOCTET spareByte;
};

constexpr size_t kFirstCapacity = size_t(1) << 16;

// Grows the buffer to at least `need` bytes, keeping its content; false when
// memory is exhausted (the buffer is then unchanged).
[[nodiscard]] bool grow(JpegBuffer* b, size_t need) {
  size_t cap = b->capacity > 0 ? b->capacity : kFirstCapacity;
  while (cap < need) {
    if (cap > SIZE_MAX / 2) return false;
    cap *= 2;
  }
  if (cap == b->capacity) return true;
  void* p = std::realloc(b->data, cap);
  if (p == nullptr) return false;
  b->data = static_cast<unsigned char*>(p);
  b->capacity = cap;
  return true;
}

void startDestination(j_compress_ptr c) {
  GrowingDestination* d = reinterpret_cast<GrowingDestination*>(c->dest);
  if (d->fixed ? d->out->capacity == 0 : !grow(d->out, kFirstCapacity)) ERREXIT1(c, JERR_OUT_OF_MEMORY, 10);
  d->pub.next_output_byte = d->out->data;
  d->pub.free_in_buffer = d->out->capacity;
}

// Called when the whole buffer is full.
boolean growDestination(j_compress_ptr c) {
  GrowingDestination* d = reinterpret_cast<GrowingDestination*>(c->dest);
  const size_t used = d->out->capacity;
  if (d->fixed) {
    if (d->spare) ERREXIT(c, JERR_BUFFER_SIZE);
    d->spare = true;
    d->pub.next_output_byte = &d->spareByte;
    d->pub.free_in_buffer = 1;
    return TRUE;
  }
  if (used > SIZE_MAX / 2 || !grow(d->out, 2 * used)) ERREXIT1(c, JERR_OUT_OF_MEMORY, 10);
  d->pub.next_output_byte = d->out->data + used;
  d->pub.free_in_buffer = d->out->capacity - used;
  return TRUE;
}

void endDestination(j_compress_ptr c) {
  GrowingDestination* d = reinterpret_cast<GrowingDestination*>(c->dest);
  if (d->spare) {
    if (d->pub.free_in_buffer != 1) ERREXIT(c, JERR_BUFFER_SIZE);
    d->out->size = d->out->capacity;
    return;
  }
  d->out->size = d->out->capacity - d->pub.free_in_buffer;
}

[[nodiscard]] bool imageUsable(const void* rgb, int step, int width, int height) {
  return rgb != nullptr && width >= 1 && height >= 1 && static_cast<int64_t>(step) >= 3 * static_cast<int64_t>(width);
}

// Row pointers handed to the coder per call.
constexpr int kRowBatch = 16;

}  // namespace

namespace {

// The encode behind both entry points; `fixed`: out wraps the caller's memory.
int encodeRgb(const unsigned char* rgb, int step, int width, int height, const JpegCoding* coding, JpegBuffer* out,
              bool fixed) {
  if (!imageUsable(rgb, step, width, height) || coding == nullptr || out == nullptr) return 0;
  if (coding->sampling < 0 || coding->sampling > 2) return 0;
  out->size = 0;

  jpeg_compress_struct cinfo;
  ErrorTrap trap;
  GrowingDestination dest;
  std::memset(&cinfo, 0, sizeof cinfo);
  armTrap(&trap);
  cinfo.err = &trap.pub;
  dest.pub.init_destination = startDestination;
  dest.pub.empty_output_buffer = growDestination;
  dest.pub.term_destination = endDestination;
  dest.pub.next_output_byte = nullptr;
  dest.pub.free_in_buffer = 0;
  dest.out = out;
  dest.fixed = fixed;
  dest.spare = false;
  dest.spareByte = 0;

  if (setjmp(trap.back) != 0) {
    jpeg_destroy_compress(&cinfo);
    out->size = 0;
    return 0;
  }
  jpeg_create_compress(&cinfo);
  cinfo.dest = &dest.pub;
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, coding->ycbcr != 0 ? JCS_YCbCr : JCS_RGB);
  for (int k = 0; k < 3; ++k) {
    cinfo.comp_info[k].h_samp_factor = 1;
    cinfo.comp_info[k].v_samp_factor = 1;
  }
  cinfo.comp_info[0].h_samp_factor = coding->sampling >= 1 ? 2 : 1;
  cinfo.comp_info[0].v_samp_factor = coding->sampling >= 2 ? 2 : 1;
  jpeg_set_quality(&cinfo, coding->quality, TRUE);
  cinfo.dct_method = JDCT_ISLOW;

  jpeg_start_compress(&cinfo, TRUE);
  JSAMPROW rows[kRowBatch];
  while (cinfo.next_scanline < cinfo.image_height) {
    const JDIMENSION first = cinfo.next_scanline;
    const JDIMENSION count = cinfo.image_height - first < JDIMENSION(kRowBatch) ? cinfo.image_height - first
                                                                                 : JDIMENSION(kRowBatch);
    for (JDIMENSION r = 0; r < count; ++r)
      rows[r] = const_cast<JSAMPROW>(rgb + static_cast<ptrdiff_t>(first + r) * step);
    if (jpeg_write_scanlines(&cinfo, rows, count) == 0) std::longjmp(trap.back, 1);  // a stalled coder
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 1;
}

}  // namespace

int jpegEncodeRgb(const unsigned char* rgb, int step, int width, int height, const JpegCoding* coding,
                  JpegBuffer* out) {
  return encodeRgb(rgb, step, width, height, coding, out, false);
}

int jpegEncodeRgbInto(const unsigned char* rgb, int step, int width, int height, const JpegCoding* coding,
                      unsigned char* buf, size_t capacity, size_t* written) {
  if (buf == nullptr || written == nullptr) return 0;
  *written = 0;
  JpegBuffer fixed{buf, 0, capacity};
  if (encodeRgb(rgb, step, width, height, coding, &fixed, true) != 1) return 0;
  *written = fixed.size;
  return 1;
}

int jpegDecodeRgb(const unsigned char* jpeg, size_t size, unsigned char* rgb, int step, int width, int height) {
  if (jpeg == nullptr || size == 0 || !imageUsable(rgb, step, width, height)) return 0;

  jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  std::memset(&cinfo, 0, sizeof cinfo);
  armTrap(&trap);
  cinfo.err = &trap.pub;

  if (setjmp(trap.back) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width != JDIMENSION(width) ||
      cinfo.image_height != JDIMENSION(height) || cinfo.num_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  cinfo.out_color_space = JCS_RGB;
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3 || cinfo.output_width != JDIMENSION(width) ||
      cinfo.output_height != JDIMENSION(height)) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  JSAMPROW rows[kRowBatch];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION count = cinfo.output_height - first < JDIMENSION(kRowBatch) ? cinfo.output_height - first
                                                                                 : JDIMENSION(kRowBatch);
    for (JDIMENSION r = 0; r < count; ++r) rows[r] = rgb + static_cast<ptrdiff_t>(first + r) * step;
    if (jpeg_read_scanlines(&cinfo, rows, count) == 0) std::longjmp(trap.back, 1);  // a stalled coder
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return 1;
}

int jpegBufferReserve(JpegBuffer* buf, size_t bytes) {
  if (buf == nullptr) return 0;
  return grow(buf, bytes) ? 1 : 0;
}

void jpegBufferFree(JpegBuffer* buf) {
  if (buf == nullptr) return;
  std::free(buf->data);
  buf->data = nullptr;
  buf->size = 0;
  buf->capacity = 0;
}

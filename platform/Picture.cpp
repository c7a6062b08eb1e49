/*
 * Loads bitmap, PNG and JPEG data into one in-memory picture and writes pictures out in the same
 * three formats. LoadFromMemory picks a reader by the leading bytes; PNG and JPEG end up as 24-bit
 * pixels, while a bitmap keeps its bit count. Rows are held top first and without padding, 24-bit
 * ones in blue, green, red order, so the PNG and JPEG paths swap red and blue. Errors in libjpeg
 * and libpng jump back into the decoding or encoding function, which cleans up and answers false;
 * its caller owns the buffers and throws the message as an EPictureError.
 */
#include "platform/Picture.h"

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

#include "platform/ByteIO.h"

namespace {

// Being noreturn, it can end a function such as LoadFromMemory that has no picture to return.
[[noreturn]] void Fail(const std::string& name, const std::string& why) {
  throw EPictureError("Cannot read picture \"" + name + "\": " + why);
}

TPicture ReadBitmap(const std::vector<uint8_t>& data, const std::string& name) {
  // 14 bytes of file header and 40 of the smallest info header accepted; this also keeps the
  // subtraction of 14 below from wrapping.
  if (data.size() < 54) Fail(name, "the bitmap header is cut short");
  TByteReader r(std::span<const uint8_t>(data.data(), data.size()));
  r.Skip(10);
  const uint32_t pixelOffset = r.ReadU32();
  const uint32_t headerSize = r.ReadU32();
  if (headerSize < 40 || headerSize > data.size() - 14) Fail(name, "unsupported bitmap header");
  const int32_t width = r.ReadI32();
  const int32_t rawHeight = r.ReadI32();
  r.ReadU16();  // planes
  const int32_t bitCount = r.ReadU16();
  const uint32_t compression = r.ReadU32();
  r.Skip(12);
  uint32_t colorsUsed = r.ReadU32();
  if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    Fail(name, "unsupported bit count " + std::to_string(bitCount));
  // 3 is bit fields, which 16- and 32-bit pictures use; their pixels are read as they are.
  if (compression != 0 && !(compression == 3 && (bitCount == 16 || bitCount == 32)))
    Fail(name, "compressed bitmaps are not supported");
  // INT32_MIN is refused by itself because it has no positive counterpart for the negation below.
  // The limit of 65535 per side keeps the stride and size products well inside 64 bits.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || width > 65535 || rawHeight > 65535 ||
      rawHeight < -65535)
    Fail(name, "invalid picture size");
  const bool topDown = rawHeight < 0;
  const int32_t height = topDown ? -rawHeight : rawHeight;
  // The pixels must be there before anything of their size is reserved.
  const uint64_t stride = (static_cast<uint64_t>(width) * bitCount / 8 + 3) & ~uint64_t{3};
  // File rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes and a stride of 12. The
  // offset is compared first, so that the unsigned subtraction cannot wrap.
  if (pixelOffset > data.size() || stride * height > data.size() - pixelOffset)
    Fail(name, "the pixel data is cut short");
  TPicture picture(width, height, bitCount);
  if (bitCount == 8) {
    // A count of 0 stands for the full 256 entries, and a larger one is cut to what an 8-bit index
    // can reach. Entries past a shorter palette keep the greys set by the constructor.
    if (colorsUsed == 0 || colorsUsed > 256) colorsUsed = 256;
    const uint64_t paletteStart = 14 + static_cast<uint64_t>(headerSize);
    if (paletteStart + colorsUsed * 4ull > data.size()) Fail(name, "the palette is cut short");
    for (uint32_t i = 0; i < colorsUsed; ++i) {
      const uint8_t* p = data.data() + paletteStart + i * 4;
      // The file has blue, green, red and a fourth byte that is dropped; the entry becomes
      // 0xRRGGBB, so the bytes FF 80 00 give 0x0080FF.
      picture.Palette()[i] = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
    }
  }
  for (int32_t row = 0; row < height; ++row) {
    // A positive height in the header means that the bottom row comes first: with 3 rows, picture
    // row 0 is file row 2.
    const int32_t fileRow = topDown ? row : height - 1 - row;
    const uint8_t* src = data.data() + pixelOffset + stride * fileRow;
    // Copies the pixels alone and leaves the padding of the file row behind.
    std::copy(src, src + picture.RowBytes(), picture.ScanLine(row));
  }
  return picture;
}

// Largest PNG or JPEG accepted: what the bitmap reader allows per side, and
// an area whose pixels fit comfortably in memory (a small file can claim a
// huge one, and a cut-short JPEG is still decoded to its full size).
constexpr uint32_t kMaxSide = 65535;
// 2^27 is 134217728 pixels, about 400 MB at 3 bytes each. A picture of 16384 x 8192 just passes,
// while one of 65535 x 65535 meets the side limit but not this one.
constexpr uint64_t kMaxArea = uint64_t{1} << 27;

struct TJpegError {
  // Must stay the first member: the library knows only this part, and JpegErrorExit casts its
  // address back to the whole structure.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  // libjpeg requires that error_exit does not return. The jump lands in the setjmp of DecodeJpeg
  // or EncodeJpeg, whose frame is still active during each library call.
  std::longjmp(error->jump, 1);
}

// Warnings about damaged data end in an error or a readable picture; they
// are not printed.
void JpegSilent(j_common_ptr) {}

// Data that ends before the picture does is an error: the decoder would fill
// the rest with grey and call the picture read.
void JpegEndIsError(j_common_ptr info, int level) {
  // A negative level marks a warning. Other warnings and trace messages are dropped here, and
  // decoding goes on.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(info);
}

// A JPEG of one flat colour needs some bits per 8 x 8 block and colour: no
// picture that was taken or drawn gives more pixels per byte than this. A
// header alone can claim the largest picture.
constexpr uint64_t kMaxJpegPixelsPerByte = 1024;

// Only plain locals live in this frame, so the jump back skips no destructor.
bool DecodeJpeg(const std::vector<uint8_t>& data, std::vector<uint8_t>& rgb, int32_t& width, int32_t& height,
                char* message) {
  jpeg_decompress_struct info;
  TJpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.output_message = JpegSilent;
  error.manager.emit_message = JpegEndIsError;
  error.message[0] = 0;
  // Set before the decompressor is created, so that an error in that very call already has a place
  // to land. The message is copied out because the error structure dies with this frame.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", error.message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  // Checked before decompression starts: a progressive picture has all its
  // coefficients allocated (and read) there.
  if (info.image_width > kMaxSide || info.image_height > kMaxSide ||
      static_cast<uint64_t>(info.image_width) * info.image_height > kMaxArea) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "invalid picture size");
    return false;
  }
  const uint64_t pixels = static_cast<uint64_t>(info.image_width) * info.image_height;
  // With 1000 bytes of data a claim of up to 1024000 pixels is accepted, and a larger one is
  // refused before memory is reserved for it.
  if (pixels > kMaxJpegPixelsPerByte * data.size()) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "%u x %u pixels are far more than %zu bytes of JPEG data hold",
                  info.image_width, info.image_height, data.size());
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // The buffer and the row addresses below count on exactly 3 bytes a pixel.
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "invalid picture size");
    return false;
  }
  width = static_cast<int32_t>(info.output_width);
  height = static_cast<int32_t>(info.output_height);
  rgb.resize(static_cast<size_t>(width) * height * 3);
  // jpeg_read_scanlines advances output_scanline, which both ends the loop and gives the place of
  // the next row.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb.data() + static_cast<size_t>(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Serves as libpng's read source and error target at once. The message is a plain array, so that a
// jump leaves no string undestroyed. Position never exceeds size.
struct TPngSource {
  const uint8_t* data;
  size_t size;
  size_t position;
  char message[200];
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  // Compares with what remains instead of adding to the position, which could overflow. png_error
  // does not return, so the copy is reached only when all the bytes are there.
  if (count > source->size - source->position) png_error(png, "the file is cut short");
  std::copy(source->data + source->position, source->data + source->position + count, out);
  source->position += count;
}

void PngErrorExit(png_structp png, png_const_charp text) {
  auto* source = static_cast<TPngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", text);
  // libpng's error function must not return; this goes to the setjmp of DecodePng.
  png_longjmp(png, 1);
}

void PngSilent(png_structp, png_const_charp) {}

// Decodes to rows of red, green, blue (and alpha when the image has any),
// 8 bits a channel. Only plain locals live in this frame, so the jump back
// skips no destructor; the output vectors belong to the caller.
bool DecodePng(TPngSource& source, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int32_t& bitDepth,
               int32_t& colorType, int32_t& channels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngErrorExit, PngSilent);
  if (png == nullptr) {
    std::snprintf(source.message, sizeof source.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(source.message, sizeof source.message, "out of memory");
    return false;
  }
  // From here on each png_error, also one raised in PngRead, ends up in this branch with its text
  // already in source.message.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  // Makes png_read_info itself fail on a wider or higher image; the area still needs its own
  // check, as libpng's limits are per side.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (static_cast<uint64_t>(w) * h > kMaxArea) png_error(png, "invalid picture size");
  // Taken before the conversions below are set up, so both values describe the file and not the
  // decoded pixels.
  bitDepth = png_get_bit_depth(png, info);
  colorType = png_get_color_type(png, info);
  // The three conversions together leave 8-bit colour: palettes, low bit depths and transparency
  // entries are expanded, 16-bit channels are cut to 8, and grey becomes red, green, blue. A
  // palette image with a transparent entry thus arrives with 4 channels.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  // Has to follow the conversions and precede the questions below, which otherwise would be
  // answered for the layout in the file.
  png_read_update_info(png, info);
  channels = png_get_channels(png, info);
  if ((channels != 3 && channels != 4) || png_get_rowbytes(png, info) != static_cast<size_t>(w) * channels)
    png_error(png, "unsupported pixel layout");
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  const size_t rowBytes = static_cast<size_t>(w) * channels;
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    // Grown row by row, so that memory follows the data really there: a cut
    // file fails at its first missing row.
    for (png_uint_32 row = 0; row < h; ++row) {
      pixels.resize(pixels.size() + rowBytes);
      // The address is worked out anew for each row, because the resize may have moved the vector.
      png_read_row(png, pixels.data() + pixels.size() - rowBytes, nullptr);
    }
  } else {
    // An interlaced image is spread over several passes that each fill in more of the same rows,
    // so the whole area must exist, and keep its contents, from the first pass to the last.
    pixels.resize(rowBytes * h);
    for (int pass = png_set_interlace_handling(png); pass > 0; --pass)
      for (png_uint_32 row = 0; row < h; ++row) png_read_row(png, pixels.data() + row * rowBytes, nullptr);
  }
  // Reads on to the end chunk, so a file cut off after its last pixel row is refused as well.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

// The result has 24-bit colour whatever the file held. Transparency goes to a plane of its own
// with one byte per pixel, and the file's bit depth and colour type are only noted beside it.
TPicture ReadPngPicture(const std::vector<uint8_t>& data, const std::string& name) {
  TPngSource source{data.data(), data.size(), 0, {}};
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0, bitDepth = 0, colorType = 0, channels = 0;
  if (!DecodePng(source, pixels, width, height, bitDepth, colorType, channels)) Fail(name, source.message);
  TPicture picture(width, height, 24);
  picture.format_ = TPictureFormat::PNG;
  picture.pngBitDepth_ = bitDepth;
  picture.pngColorType_ = colorType;
  // With 3 channels the plane stays empty.
  if (channels == 4) picture.alpha_.resize(static_cast<size_t>(width) * height);
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* src = pixels.data() + static_cast<size_t>(row) * width * channels;
    uint8_t* dst = picture.ScanLine(row);
    for (int32_t x = 0; x < width; ++x, src += channels) {
      dst[3 * x] = src[2];
      dst[3 * x + 1] = src[1];
      dst[3 * x + 2] = src[0];
      if (channels == 4) picture.alpha_[static_cast<size_t>(row) * width + x] = src[3];
    }
  }
  return picture;
}

// The lambda points into the local buffer, which is enough because FromRGB copies each row before
// it returns.
TPicture ReadJpegPicture(const std::vector<uint8_t>& data, const std::string& name) {
  std::vector<uint8_t> rgb;
  int32_t width = 0, height = 0;
  char message[JMSG_LENGTH_MAX];
  if (!DecodeJpeg(data, rgb, width, height, message)) Fail(name, message);
  TPicture picture =
      TPicture::FromRGB(width, height, [&](int32_t row) { return rgb.data() + static_cast<size_t>(row) * width * 3; });
  picture.format_ = TPictureFormat::JPEG;
  return picture;
}

namespace {

// Writes the low byte first, as bitmaps have it, whatever the machine's own order: 0x1234 becomes
// 34 12. Higher bits are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void PutPictureU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

}  // namespace

// Negative sides become 0, which gives an empty picture. The bit count is checked before the pixel
// size is used to reserve memory.
TPicture::TPicture(int32_t width, int32_t height, int32_t bitCount)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), bitCount_(bitCount) {
  if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    throw EPictureError("Unsupported picture bit count " + std::to_string(bitCount));
  // Filling with 0xFF makes a new picture white. That holds for 8 bits too, where index 255 is the
  // white end of the grey palette below.
  pixels_.assign(static_cast<size_t>(width_) * height_ * BytesPerPixel(), 0xFF);
  if (bitCount == 8) {
    palette_.resize(256);
    // Repeats the index in all three channels: entry 128 is 0x808080.
    for (uint32_t i = 0; i < 256; ++i) palette_[i] = i | (i << 8) | (i << 16);
  }
}

// Asks rowOf for each row once, from the top down. The pointer must give 3 * width bytes in red,
// green, blue order and stay valid until the next request.
TPicture TPicture::FromRGB(int32_t width, int32_t height, const std::function<const uint8_t*(int32_t row)>& rowOf) {
  TPicture picture(width, height, 24);
  for (int32_t row = 0; row < picture.height_; ++row) {
    const uint8_t* src = rowOf(row);
    uint8_t* dst = picture.ScanLine(row);
    for (int32_t x = 0; x < picture.width_; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return picture;
}

TPicture TPicture::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) Fail(fileName, "the file cannot be opened");
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadFromMemory(data, fileName);
}

// Goes by the contents, not by the file name's ending; the name serves only the error messages.
// Each size test comes before the bytes it covers are looked at, so empty or very short data falls
// through to the failure.
TPicture TPicture::LoadFromMemory(const std::vector<uint8_t>& data, const std::string& name) {
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return ReadBitmap(data, name);
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ReadJpegPicture(data, name);
  if (data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0) return ReadPngPicture(data, name);
  Fail(name, "not a bitmap, PNG or JPEG picture");
}

// Writes the file header, a 40-byte info header, the palette of an 8-bit picture and the rows. A
// 24-bit picture of 3 x 2 has 9 bytes a row, a stride of 12, its pixels at offset 54 and 78 bytes
// in all. The transparency plane is not written.
std::vector<uint8_t> TPicture::SaveToMemory() const {
  const uint32_t stride = (static_cast<uint32_t>(RowBytes()) + 3) & ~3u;
  const uint32_t paletteBytes = bitCount_ == 8 ? 1024 : 0;
  const uint32_t offset = 54 + paletteBytes;
  std::vector<uint8_t> out;
  out.reserve(offset + stride * height_);
  out.push_back('B');
  out.push_back('M');
  PutPictureU32(out, offset + stride * height_);
  PutPictureU32(out, 0);
  PutPictureU32(out, offset);
  PutPictureU32(out, 40);
  PutPictureU32(out, width_);
  // A positive height announces bottom-up rows, which is the order of the loop below; the two must
  // change together.
  PutPictureU32(out, height_);
  PutU16(out, 1);
  PutU16(out, bitCount_);
  PutPictureU32(out, 0);
  PutPictureU32(out, stride * height_);
  PutPictureU32(out, 2835);
  PutPictureU32(out, 2835);
  PutPictureU32(out, bitCount_ == 8 ? 256 : 0);
  PutPictureU32(out, 0);
  // Other bit counts have no palette from the constructor. For 8 bits the offset above counts on
  // 256 entries of 4 bytes.
  for (uint32_t c : palette_) PutPictureU32(out, c & 0xFFFFFF);
  for (int32_t row = height_ - 1; row >= 0; --row) {
    const uint8_t* src = ScanLine(row);
    out.insert(out.end(), src, src + RowBytes());
    out.insert(out.end(), stride - RowBytes(), 0);
  }
  return out;
}

void TPicture::SaveToFile(const std::string& fileName) const {
  // The data is complete before the file is opened, so a failure in building it leaves an existing
  // file as it was.
  const std::vector<uint8_t> data = SaveToMemory();
  std::ofstream out(fileName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // A failed open also shows here, as the stream keeps its error state through the write.
  if (!out) throw EPictureError("Cannot write picture \"" + fileName + "\"");
}

namespace {

// The encoder writes into a vector that the caller owns, so no buffer
// changes hands with the library and nothing is left to free, whichever
// way compression ends.
struct TJpegVectorDest {
  // Must stay the first member, since the callbacks cast info->dest back to the whole structure.
  jpeg_destination_mgr manager;
  std::vector<uint8_t>* data;
};

// The starting size; JpegDestGrow doubles it to 32768, 65536 and so on, so a large picture needs
// few moves.
constexpr size_t kJpegChunk = 16384;

// No exception may unwind through the library's C frames: a failed growth
// becomes the library's own out-of-memory error.
void JpegDestResize(j_compress_ptr info, size_t used, size_t size) {
  auto* dest = reinterpret_cast<TJpegVectorDest*>(info->dest);
  bool grown = true;
  try {
    dest->data->resize(size);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  // The error is raised only after the catch block has ended, because error_exit jumps away and
  // would otherwise leave the exception unfinished.
  if (!grown) {
    info->err->msg_code = JERR_OUT_OF_MEMORY;
    (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
  }
  // The resize may have moved the bytes, so the encoder's write position is set again from the new
  // address. The first used bytes keep their contents.
  dest->manager.next_output_byte = dest->data->data() + used;
  dest->manager.free_in_buffer = size - used;
}

void JpegDestInit(j_compress_ptr info) { JpegDestResize(info, 0, kJpegChunk); }

// Called when the whole buffer is full.
boolean JpegDestGrow(j_compress_ptr info) {
  // The whole vector counts as written, whatever free_in_buffer says at this moment.
  const size_t used = reinterpret_cast<TJpegVectorDest*>(info->dest)->data->size();
  JpegDestResize(info, used, used * 2);
  // Tells the encoder that the output was taken and that it may go on.
  return TRUE;
}

void JpegDestTerm(j_compress_ptr info) {
  auto* dest = reinterpret_cast<TJpegVectorDest*>(info->dest);
  // Cuts off the unused tail: 32768 bytes with 1000 free leave 31768, the exact file size.
  dest->data->resize(dest->data->size() - dest->manager.free_in_buffer);
}

// Only plain locals live in this frame, so the jump back skips no destructor
// (the vector lives in the caller's frame).
bool EncodeJpeg(const uint8_t* rgb, int32_t width, int32_t height, int32_t quality, std::vector<uint8_t>& out,
                char* message) {
  jpeg_compress_struct info;
  TJpegError error;
  TJpegVectorDest dest;
  dest.data = &out;
  dest.manager.init_destination = JpegDestInit;
  dest.manager.empty_output_buffer = JpegDestGrow;
  dest.manager.term_destination = JpegDestTerm;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.output_message = JpegSilent;
  error.message[0] = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", error.message);
    return false;
  }
  jpeg_create_compress(&info);
  // Comes after jpeg_create_compress, which clears the structure and would wipe out an earlier
  // setting.
  info.dest = &dest.manager;
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Derives its settings from in_color_space, so that is set first, and puts in a standard
  // quality, so the wanted one is set after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The library's row type is not const, but the encoder only reads these bytes.
    JSAMPROW row = const_cast<uint8_t*>(rgb) + static_cast<size_t>(info.next_scanline) * width * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

void TPicture::SaveToJPEGFile(const std::string& fileName, int32_t quality) const {
  // The conversion below reads 3 bytes a pixel, which other bit counts do not have.
  if (bitCount_ != 24 || Empty()) throw EPictureError("Only 24 bit pictures are written as JPEG (" + fileName + ")");
  // Bitmap rows hold blue, green, red; the encoder takes red, green, blue.
  std::vector<uint8_t> rgb(static_cast<size_t>(RowBytes()) * height_);
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* bgr = ScanLine(y);
    uint8_t* to = rgb.data() + static_cast<size_t>(y) * RowBytes();
    for (int32_t x = 0; x < 3 * width_; x += 3) {
      to[x] = bgr[x + 2];
      to[x + 1] = bgr[x + 1];
      to[x + 2] = bgr[x];
    }
  }
  std::vector<uint8_t> data;
  char message[JMSG_LENGTH_MAX];
  // Quality outside 1 to 100 is pulled to the nearer end. As encoding comes before the file is
  // opened, a failure here does not touch an existing file.
  const bool encoded = EncodeJpeg(rgb.data(), width_, height_, std::clamp(quality, 1, 100), data, message);
  if (!encoded) throw EPictureError("Cannot write JPEG picture \"" + fileName + "\": " + message);
  std::ofstream file(fileName, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!file) throw EPictureError("Cannot write picture \"" + fileName + "\"");
}

namespace {

// One pixel of the picture as red, green, blue, whatever its bit count.
void PixelRGB(const TPicture& picture, const uint8_t* p, uint8_t* out) {
  switch (picture.BitCount()) {
    case 8: {
      // An index past the end of a shortened palette gives black instead of a read outside it.
      const uint32_t c = p[0] < picture.Palette().size() ? picture.Palette()[p[0]] : 0;
      out[0] = static_cast<uint8_t>(c >> 16);
      out[1] = static_cast<uint8_t>(c >> 8);
      out[2] = static_cast<uint8_t>(c);
      return;
    }
    case 16: {  // 5 bits a channel, as bitmaps store them
      const uint32_t v = p[0] | (static_cast<uint32_t>(p[1]) << 8);
      // Stretches 0..31 to 0..255 with the fraction cut off: 31 gives 255 and 16 gives 131. The
      // top bit of the 16 is ignored.
      out[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
      out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
      out[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
      return;
    }
    default:  // 24 and 32 bits: blue, green, red first
      out[0] = p[2];
      out[1] = p[1];
      out[2] = p[0];
  }
}

// The encoder's target and its error text in one structure, handed to libpng for both purposes.
// The vector belongs to SaveToPNGMemory.
struct TPngSink {
  std::vector<uint8_t>* out;
  char message[200];
};

void PngWriteBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + count);
}

void PngWriteError(png_structp png, png_const_charp text) {
  auto* sink = static_cast<TPngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", text);
  png_longjmp(png, 1);
}

// Only plain locals live in this frame, so the jump back skips no
// destructor; the rows and the output belong to the caller.
bool EncodePng(TPngSink& sink, const std::vector<png_bytep>& rows, int32_t width, int32_t height, bool alpha) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngWriteError, PngSilent);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // The empty function says that there is nothing to flush; with a null pointer libpng may fall
  // back on its own flush, which takes the sink for a FILE.
  png_set_write_fn(png, &sink, PngWriteBytes, [](png_structp) {});
  // Written with 8 bits a channel in any case, also when the picture was loaded from a PNG of
  // another depth.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Converts the picture to red, green, blue rows, with the transparency byte fourth when there is
// one, and has EncodePng write them.
std::vector<uint8_t> TPicture::SaveToPNGMemory() const {
  if (Empty()) throw EPictureError("Cannot write an empty picture as PNG");
  const bool alpha = HasAlphaChannel();
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * channels);
  std::vector<png_bytep> rows(static_cast<size_t>(height_));
  for (int32_t row = 0; row < height_; ++row) {
    uint8_t* out = pixels.data() + static_cast<size_t>(row) * width_ * channels;
    // The row pointers stay valid because pixels got its full size at the start and is not resized
    // again.
    rows[static_cast<size_t>(row)] = out;
    const uint8_t* in = ScanLine(row);
    const uint8_t* a = AlphaScanLine(row);
    for (int32_t x = 0; x < width_; ++x, out += channels) {
      PixelRGB(*this, in + static_cast<size_t>(x) * BytesPerPixel(), out);
      if (alpha) out[3] = a[x];
    }
  }
  std::vector<uint8_t> file;
  TPngSink sink{&file, {}};
  if (!EncodePng(sink, rows, width_, height_, alpha))
    throw EPictureError(std::string("Cannot write the picture as PNG: ") + sink.message);
  return file;
}

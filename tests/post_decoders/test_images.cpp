#include "test_images.h"

#include <cmath>
#include <cstdio>
// jpeglib.h needs stdio.h first.
#include <jpeglib.h>
#include <cstdlib>
#include <stdexcept>

namespace decoder_test {

std::vector<Rgb> TestPicture(int width, int height) {
  std::vector<Rgb> out(size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgb p{uint8_t(x * 255 / (width > 1 ? width - 1 : 1)), uint8_t(y * 255 / (height > 1 ? height - 1 : 1)), uint8_t((x + y) * 2)};
      // A solid box in the middle.
      if (x > width / 3 && x < width * 2 / 3 && y > height / 3 && y < height * 2 / 3) p = {200, 40, 40};
      out[size_t(y) * width + x] = p;
    }
  return out;
}

namespace {
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}
void Put16(std::vector<uint8_t> &v, size_t at, uint16_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
}  // namespace

BmpFile MakeBmp(int width, int height, int bits, bool topDown, int colours) {
  BmpFile f;
  const size_t paletteBytes = bits <= 8 ? size_t(colours) * 4 : 0;
  const size_t rowBytes = (size_t(width) * bits + 7) / 8, stride = (rowBytes + 3) & ~size_t(3);
  const size_t offset = 54 + paletteBytes;
  f.bytes.assign(offset + stride * height, 0);
  f.bytes[0] = 'B';
  f.bytes[1] = 'M';
  Put32(f.bytes, 2, uint32_t(f.bytes.size()));
  Put32(f.bytes, 10, uint32_t(offset));
  Put32(f.bytes, 14, 40);
  Put32(f.bytes, 18, uint32_t(width));
  Put32(f.bytes, 22, uint32_t(topDown ? -height : height));
  Put16(f.bytes, 26, 1);
  Put16(f.bytes, 28, uint16_t(bits));
  std::vector<Rgb> palette;
  for (int i = 0; i < colours; ++i) {
    Rgb c{uint8_t(i * 71), uint8_t(255 - i * 11), uint8_t(i * 37 + 5)};
    palette.push_back(c);
    f.bytes[54 + i * 4] = c.b;
    f.bytes[55 + i * 4] = c.g;
    f.bytes[56 + i * 4] = c.r;
  }
  const std::vector<Rgb> picture = TestPicture(width, height);
  f.pixels.resize(picture.size());
  for (int y = 0; y < height; ++y) {
    const int fileRow = topDown ? y : height - 1 - y;
    uint8_t *row = f.bytes.data() + offset + stride * fileRow;
    for (int x = 0; x < width; ++x) {
      Rgb &shown = f.pixels[size_t(y) * width + x];
      if (bits <= 8) {
        const int index = (x * 3 + y * 5) % colours;
        shown = palette[index];
        if (bits == 8) row[x] = uint8_t(index);
        if (bits == 4) row[x / 2] |= uint8_t((x & 1) ? index : index << 4);
        if (bits == 1) row[x / 8] |= uint8_t(index << (7 - x % 8));
      } else {
        shown = picture[size_t(y) * width + x];
        uint8_t *p = row + x * (bits / 8);
        p[0] = shown.b;
        p[1] = shown.g;
        p[2] = shown.r;
        if (bits == 32) p[3] = 0xA5;
      }
    }
    // Set the bits beyond the width: they must be ignored.
    if (bits == 1 && width % 8) row[width / 8] |= uint8_t(0xFF >> (width % 8));
    if (bits == 4 && width % 2) row[width / 2] |= 0x0F;
  }
  return f;
}

std::vector<uint8_t> MakeJpeg(const JpegOptions &o, const std::vector<Rgb> &picture) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = JDIMENSION(o.width);
  c.image_height = JDIMENSION(o.height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  if (o.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  jpeg_set_quality(&c, o.quality, TRUE);
  if (!o.grey) {
    int h = o.subsampled ? 2 : 1, v = o.subsampled ? 2 : 1;
    if (o.lumaH) h = o.lumaH, v = o.lumaV;
    c.comp_info[0].h_samp_factor = h;
    c.comp_info[0].v_samp_factor = v;
    for (int i = 1; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  }
  c.restart_in_rows = o.restartRows;
  if (o.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(o.width) * 3);
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < o.width; ++x) {
      const Rgb &p = picture[size_t(c.next_scanline) * o.width + x];
      row[x * 3] = p.r;
      row[x * 3 + 1] = p.g;
      row[x * 3 + 2] = p.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> file(out, out + outSize);
  jpeg_destroy_compress(&c);
  free(out);
  return file;
}

std::vector<Rgb> ReferenceJpegDecode(const std::vector<uint8_t> &file, int *width, int *height) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), file.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&d);
  *width = int(d.output_width);
  *height = int(d.output_height);
  std::vector<Rgb> out(size_t(*width) * *height);
  std::vector<uint8_t> row(size_t(*width) * 3);
  while (d.output_scanline < d.output_height) {
    const size_t y = d.output_scanline;
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
    for (int x = 0; x < *width; ++x) out[y * *width + x] = {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

std::vector<uint8_t> MergeTables(const std::vector<uint8_t> &file) {
  std::vector<uint8_t> dqt, dht, rest;
  size_t at = 2;
  size_t firstTable = 0;
  while (at + 4 <= file.size()) {
    const uint8_t marker = file[at + 1];
    const size_t length = size_t(file[at + 2]) << 8 | file[at + 3];
    const std::vector<uint8_t> body(file.begin() + at + 4, file.begin() + at + 2 + length);
    if (marker == 0xDB || marker == 0xC4) {
      if (firstTable == 0) firstTable = rest.size();
      (marker == 0xDB ? dqt : dht).insert((marker == 0xDB ? dqt : dht).end(), body.begin(), body.end());
    } else if (marker == 0xDA) {
      rest.insert(rest.end(), file.begin() + at, file.end());
      break;
    } else {
      rest.insert(rest.end(), file.begin() + at, file.begin() + at + 2 + length);
    }
    at += 2 + length;
  }
  auto segment = [](uint8_t marker, const std::vector<uint8_t> &body) {
    std::vector<uint8_t> s{0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
    s.insert(s.end(), body.begin(), body.end());
    return s;
  };
  std::vector<uint8_t> out{0xFF, 0xD8};
  out.insert(out.end(), rest.begin(), rest.begin() + firstTable);
  auto q = segment(0xDB, dqt), h = segment(0xC4, dht);
  out.insert(out.end(), q.begin(), q.end());
  out.insert(out.end(), h.begin(), h.end());
  out.insert(out.end(), rest.begin() + firstTable, rest.end());
  return out;
}

double Psnr(const std::vector<Rgb> &a, const std::vector<Rgb> &b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double dr = a[i].r - b[i].r, dg = a[i].g - b[i].g, db = a[i].b - b[i].b;
    sum += dr * dr + dg * dg + db * db;
  }
  const double mse = sum / (3.0 * a.size());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<uint8_t> HandJpeg(int width, int height, uint8_t lumaSampling, const HuffmanSpec &dc, const HuffmanSpec &ac,
                              const std::vector<uint8_t> &entropy) {
  std::vector<uint8_t> f{0xFF, 0xD8};
  auto segment = [&](uint8_t marker, std::vector<uint8_t> body) {
    f.insert(f.end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
    f.insert(f.end(), body.begin(), body.end());
  };
  for (uint8_t id = 0; id < 2; ++id) {
    std::vector<uint8_t> q{id};
    q.insert(q.end(), 64, 1);
    segment(0xDB, q);
  }
  segment(0xC0, {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 3, 1, lumaSampling, 0, 2, 0x11, 1, 3,
                 0x11, 1});
  for (uint8_t id : {0x00, 0x10, 0x01, 0x11}) {
    const HuffmanSpec &spec = (id & 0x10) ? ac : dc;
    std::vector<uint8_t> t{id};
    t.insert(t.end(), spec.counts.begin(), spec.counts.end());
    t.insert(t.end(), spec.symbols.begin(), spec.symbols.end());
    segment(0xC4, t);
  }
  segment(0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
  f.insert(f.end(), entropy.begin(), entropy.end());
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

}  // namespace decoder_test

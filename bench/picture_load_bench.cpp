// Entry load of panel-sized pictures, beside what the same work costs with
// nothing of ours in the way: a bare libjpeg decode of the same JPEG and a
// plain read and copy of the same BMP. Goals: JPEG entry load within 1.10 x
// the bare decode; 24-bit BMP entry load within 3 x the read and copy.
// The header probe, which refuses a picture of the wrong size before any
// decoding, at least 10 x faster than the entry load of the same file; a
// JPEG of a few hundred bytes claiming 9400 x 9400 refused within 1 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "bmp_builder.h"
#include "jpeg_writer.h"
#include "pictures/file_info.h"
#include "pictures/picture_header.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A picture with gradients and fine detail, so the JPEG is not trivially
// small.
std::vector<std::uint8_t> PictureRgb() {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      rgb.push_back(static_cast<std::uint8_t>(x * 255 / kWidth));
      rgb.push_back(static_cast<std::uint8_t>(y * 255 / kHeight));
      rgb.push_back(static_cast<std::uint8_t>(((x / 8) ^ (y / 8)) * 37));
    }
  }
  return rgb;
}

std::vector<std::vector<std::uint8_t>> BmpRows(const std::vector<std::uint8_t>& rgb, int bpp) {
  std::vector<std::vector<std::uint8_t>> rows;
  for (int y = 0; y < kHeight; ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      if (bpp == 16) {
        const unsigned word = ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3);
        row.insert(row.end(), {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)});
        continue;
      }
      row.insert(row.end(), {p[2], p[1], p[0]});
      if (bpp == 32) row.push_back(0);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

struct TFiles {
  TTempDir Dir;
  std::string Bmp16, Bmp24, Bmp32, Jpeg, HugeClaim;

  TFiles() {
    const auto rgb = PictureRgb();
    for (int bpp : {16, 24, 32}) {
      TBmpLayout layout;
      layout.Width = kWidth;
      layout.Height = kHeight;
      layout.BitsPerPixel = bpp;
      if (bpp == 16) {
        layout.Compression = 3;
        layout.Masks = {0xF800, 0x07E0, 0x001F};
      }
      layout.Rows = BmpRows(rgb, bpp);
      const std::string path = Dir.Write(std::to_string(bpp) + "-bit.bmp", BuildBmp(layout));
      (bpp == 16 ? Bmp16 : bpp == 24 ? Bmp24 : Bmp32) = path;
    }
    Jpeg = Dir.Write("p.jpg", EncodeJpeg(kWidth, kHeight, 3, rgb, 90));
    const std::vector<std::uint8_t> tiny(8 * 8 * 3, 0x80);
    HugeClaim = Dir.Write("huge.jpg", WithJpegFrameSize(EncodeJpeg(8, 8, 3, tiny, 90, true), 9400, 9400));
  }
};

const TFiles& Files() {
  static const TFiles files;
  return files;
}

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::fseek(file, 0, SEEK_END);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(file)));
  std::fseek(file, 0, SEEK_SET);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

void LoadEntry(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto entry = pictures::CreateFileInfo(path);
    benchmark::DoNotOptimize(entry->FPayload.data());
  }
}

void BM_EntryLoadBmp24(benchmark::State& state) { LoadEntry(state, Files().Bmp24); }
void BM_EntryLoadBmp32(benchmark::State& state) { LoadEntry(state, Files().Bmp32); }
void BM_EntryLoadBmp16(benchmark::State& state) { LoadEntry(state, Files().Bmp16); }
void BM_EntryLoadJpeg(benchmark::State& state) { LoadEntry(state, Files().Jpeg); }

void Probe(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    const pictures::TPictureHeader header = pictures::ReadPictureHeader(path);
    benchmark::DoNotOptimize(header.Width);
  }
}

void BM_ProbeBmp24(benchmark::State& state) { Probe(state, Files().Bmp24); }
void BM_ProbeJpeg(benchmark::State& state) { Probe(state, Files().Jpeg); }

// The whole entry load of a file whose header lies: refused before the
// decoder allocates.
void BM_RefuseHugeJpegClaim(benchmark::State& state) {
  for (auto _ : state) {
    try {
      pictures::CreateFileInfo(Files().HugeClaim);
      state.SkipWithError("a 9400 x 9400 claim loaded");
      return;
    } catch (const pictures::TLoadError& e) {
      benchmark::DoNotOptimize(e.what());
    }
  }
}

// The file read into memory and decoded by libjpeg with its defaults into
// one RGB buffer: the least any JPEG entry load has to do.
void BM_BareJpegDecode(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<std::uint8_t> data = ReadWhole(Files().Jpeg);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * info.output_components;
    std::vector<std::uint8_t> pixels(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = pixels.data() + info.output_scanline * stride;
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// The BMP read into memory and its pixels copied once.
void BM_BmpReadAndCopy(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<std::uint8_t> file = ReadWhole(Files().Bmp24);
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[file.size() - 54]);
    std::memcpy(copy.get(), file.data() + 54, file.size() - 54);
    benchmark::DoNotOptimize(copy.get());
  }
}

BENCHMARK(BM_EntryLoadBmp24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntryLoadBmp32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntryLoadBmp16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BmpReadAndCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EntryLoadJpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareJpegDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProbeBmp24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProbeJpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseHugeJpegClaim)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lcdpic::testing

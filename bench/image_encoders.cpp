// The encoders the image terminals could use, side by side on the game's own pictures: the
// whole first picture at scale 1 and 2, and one step's image of two cells. For each: the
// bytes, the time to encode, and whether the image decodes to the picture's exact pixels
// (sixel through libsixel's decoder, kitty images from their base64 and zlib). Then the
// bytes per step over a long game, as the terminal host sends them.
//   bench_image_encoders [runs]
// Prints "encoder picture bytes microseconds exact" lines, then "steps protocol scale
// count mean max" lines.
#include <chafa.h>
#include <sixel.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/palette.h"
#include "platform/surface.h"
#include "platform/terminal/pixels.h"
#include "tests/terminal_images.h"

namespace {

using pc::term::IndexedImage;

// The part (x0, y0, width, height) of the surface at a whole scale.
IndexedImage Part(const pc::Surface& s, int x0, int y0, int width, int height, int scale) {
  IndexedImage image{width * scale, height * scale, {}};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.pixels.push_back(s.Shown(x0 + x / scale, y0 + y / scale));
  return image;
}

// Whether an RGB colour is the VGA colour, within sixel's whole percentages.
bool Same(const unsigned char* rgb, std::uint8_t index) {
  return term_images::VgaIndex(rgb[0], rgb[1], rgb[2]) == (index & 0x0F);
}

bool SixelExact(const std::string& bytes, const IndexedImage& image) {
  const std::size_t start = bytes.find("\x1bP");
  if (start == std::string::npos) return false;
  std::string sixel = bytes.substr(start);
  unsigned char *indices = nullptr, *palette = nullptr;
  int width = 0, height = 0, colours = 0;
  if (SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()),
                                    static_cast<int>(sixel.size()), &indices, &width, &height,
                                    &palette, &colours, nullptr)))
    return false;
  bool exact = width >= image.width && height >= image.height;
  for (int y = 0; exact && y < image.height; ++y)
    for (int x = 0; exact && x < image.width; ++x)
      exact = Same(palette + 3 * indices[y * width + x],
                   image.pixels[static_cast<std::size_t>(y * image.width + x)]);
  std::free(indices);
  std::free(palette);
  return exact;
}

// A kitty image's pixels: the payloads of its escape sequences, each base64 of its own,
// joined and inflated where o=z; f=24 or f=32 from the first sequence's keys.
bool KittyExact(const std::string& bytes, const IndexedImage& image) {
  std::string keys;
  std::vector<std::uint8_t> data;
  for (std::size_t at = 0; (at = bytes.find("\x1b_G", at)) != std::string::npos;) {
    const std::size_t end = bytes.find("\x1b\\", at);
    const std::size_t semicolon = bytes.find(';', at);
    if (end == std::string::npos) return false;
    if (keys.empty()) keys = bytes.substr(at + 3, std::min(semicolon, end) - at - 3);
    if (semicolon < end) {
      const std::vector<std::uint8_t> part = term_images::Base64Decode(
          std::string_view(bytes).substr(semicolon + 1, end - semicolon - 1));
      data.insert(data.end(), part.begin(), part.end());
    }
    at = end + 2;
  }
  const int channels = keys.find("f=32") != std::string::npos ? 4 : 3;
  if (keys.find("o=z") != std::string::npos) {
    std::vector<std::uint8_t> raw(image.pixels.size() * static_cast<std::size_t>(channels));
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK)
      return false;
    raw.resize(size);
    data = std::move(raw);
  }
  if (data.size() != image.pixels.size() * static_cast<std::size_t>(channels)) return false;
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    if (!Same(&data[i * static_cast<std::size_t>(channels)], image.pixels[i])) return false;
  return true;
}

// chafa's image of the picture in the given pixel mode, on a canvas of cells of 8x16 pixels
// that the picture fills, colours kept as they are (no dithering, no preprocessing).
std::string Chafa(const IndexedImage& image, ChafaPixelMode mode) {
  std::vector<std::uint8_t> rgb;
  for (std::uint8_t index : image.pixels) {
    const pc::Rgb& c = pc::kVgaPalette[index & 0x0F];
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_pixel_mode(config, mode);
  chafa_canvas_config_set_cell_geometry(config, 8, 16);
  chafa_canvas_config_set_geometry(config, image.width / 8, image.height / 16);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), image.width, image.height,
                               image.width * 3);
  ChafaTermDb* db = chafa_term_db_get_default();
  ChafaTermInfo* info = chafa_term_db_get_fallback_info(db);
  GString* printed = chafa_canvas_print(canvas, info);
  std::string out(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_term_info_unref(info);
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return out;
}

// The bytes of each step of a worm of five cells over a long game, scale given by the
// terminal's cells (8x16 pixels, columns x rows).
void Steps(pc::term::ImageProtocol protocol, int columns, int rows, int steps) {
  pc::term::PixelScreen screen(protocol, pc::term::PixelGeometry{8, 16, 0, 0});
  if (!screen.Fit(columns, rows)) return;
  pc::Surface s = term_images::Field(0);
  screen.Draw(s, s.TakeDamage());
  std::size_t total = 0, largest = 0;
  for (int step = 1; step <= steps; ++step) {
    s.SetColour(0);
    term_images::DrawSquareWalk(s, step);
    if (step >= 5) {
      s.SetColour(2);
      term_images::DrawSquareWalk(s, step - 5);
    }
    const std::size_t bytes = screen.Draw(s, s.TakeDamage()).size();
    total += bytes;
    largest = std::max(largest, bytes);
  }
  std::printf("steps %s %d %d %.0f %zu\n",
              protocol == pc::term::ImageProtocol::kSixel ? "sixel" : "kitty", screen.Scale(),
              steps, static_cast<double>(total) / steps, largest);
}

struct Encoder {
  const char* name;
  std::function<std::string(const IndexedImage&)> encode;
  bool (*exact)(const std::string&, const IndexedImage&);
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const pc::Surface field = term_images::Field(0);
  const struct {
    const char* name;
    IndexedImage image;
  } pictures[] = {
      {"first_picture_scale1", Part(field, 0, 0, 640, 480, 1)},
      {"first_picture_scale2", Part(field, 0, 0, 640, 480, 2)},
      {"step_16x16", Part(field, 200, 248, 16, 16, 1)},  // two cells of 8x16: a step's image
  };
  const Encoder encoders[] = {
      {"libsixel", pc::term::SixelImage, SixelExact},
      {"chafa_sixel", [](const IndexedImage& i) { return Chafa(i, CHAFA_PIXEL_MODE_SIXELS); },
       SixelExact},
      {"own_kitty", [](const IndexedImage& i) { return pc::term::KittyImage(i, 1, 1); },
       KittyExact},
      {"chafa_kitty", [](const IndexedImage& i) { return Chafa(i, CHAFA_PIXEL_MODE_KITTY); },
       KittyExact},
  };
  for (const auto& picture : pictures) {
    for (const Encoder& encoder : encoders) {
      std::string bytes;
      std::vector<double> times;
      for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        bytes = encoder.encode(picture.image);
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
      }
      std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
      std::printf("%s %s %zu %.0f %s\n", encoder.name, picture.name, bytes.size(),
                  times[static_cast<std::size_t>(runs / 2)],
                  encoder.exact(bytes, picture.image) ? "exact" : "not_exact");
    }
  }
  for (auto protocol : {pc::term::ImageProtocol::kSixel, pc::term::ImageProtocol::kKitty}) {
    Steps(protocol, 100, 40, 2000);  // scale 1
    Steps(protocol, 170, 64, 2000);  // scale 2
  }
  return 0;
}

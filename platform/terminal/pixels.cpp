// The graphics screen as real pixels: libsixel encodes the sixel images; the kitty images
// are the protocol's escape sequence around zlib-compressed RGB in base64. Both libraries
// are loaded when the first image is encoded.
#include "platform/terminal/pixels.h"

#include <algorithm>
#include <array>

#include "platform/palette.h"
#include "platform/terminal/image_libraries.h"

namespace pc::term {

namespace {

constexpr std::string_view kClearScreen = "\x1b[2J";
// Images placed over the picture before it is sent again, a band with each of the next
// steps: terminals then drop the images covered wholly, and kitty's older ones are deleted.
constexpr int kMaxUpdates = 128;
// About the most bytes one band of the picture sent again may take.
constexpr std::size_t kBandBytes = 768;
constexpr std::size_t kDeletesPerStep = 16;  // kitty images under the bands deleted a step
constexpr std::size_t kChunk = 4096;         // the most base64 one kitty escape sequence may carry

// ---------------------------------------------------------------------------------------
// Encoding

int AppendSixel(char* data, int size, void* to) {
  static_cast<std::string*>(to)->append(data, static_cast<std::size_t>(size));
  return 0;
}

std::string Base64(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t a = data[i];
    const std::uint32_t b = i + 1 < size ? data[i + 1] : 0;
    const std::uint32_t c = i + 2 < size ? data[i + 2] : 0;
    const std::uint32_t word = a << 16 | b << 8 | c;
    out.push_back(kDigits[word >> 18 & 63]);
    out.push_back(kDigits[word >> 12 & 63]);
    out.push_back(i + 1 < size ? kDigits[word >> 6 & 63] : '=');
    out.push_back(i + 2 < size ? kDigits[word & 63] : '=');
  }
  return out;
}

}  // namespace

// The image's pixels come from libsixel, which defines every colour of its palette; the
// palette goes out here with only the colours the image uses, each in the register of its
// VGA number, so that an image never redefines a register to another colour.
std::string SixelImage(const IndexedImage& image) {
  const SixelLibrary* sixel = Sixel();
  if (sixel == nullptr) return {};
  std::string out;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel->output_new(&output, AppendSixel, &out, nullptr))) return {};
  if (SIXEL_FAILED(sixel->dither_new(&dither, 16, nullptr))) {
    sixel->output_unref(output);
    return {};
  }
  std::array<unsigned char, 16 * 3> palette{};
  for (std::size_t i = 0; i < 16; ++i) {
    palette[3 * i] = kVgaPalette[i].r;
    palette[3 * i + 1] = kVgaPalette[i].g;
    palette[3 * i + 2] = kVgaPalette[i].b;
  }
  sixel->dither_set_palette(dither, palette.data());
  sixel->dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  sixel->dither_set_body_only(dither, 1);  // no palette: it goes out below
  std::array<bool, 16> used{};
  std::vector<unsigned char> pixels;
  pixels.reserve(image.pixels.size());
  for (std::uint8_t index : image.pixels) {
    pixels.push_back(index & 0x0F);
    used[index & 0x0F] = true;
  }
  if (SIXEL_FAILED(sixel->encode(pixels.data(), image.width, image.height, 8, dither, output)))
    out.clear();
  sixel->dither_unref(dither);
  sixel->output_unref(output);
  if (out.empty()) return out;

  // Each colour as RGB in whole percentages, before the first colour the pixels select.
  std::string definitions;
  for (std::size_t i = 0; i < 16; ++i) {
    if (!used[i]) continue;
    const Rgb& rgb = kVgaPalette[i];
    definitions += '#';
    definitions += std::to_string(i);
    definitions += ";2";
    for (const std::uint8_t v : {rgb.r, rgb.g, rgb.b}) {
      definitions += ';';
      definitions += std::to_string((v * 100 + 127) / 255);
    }
  }
  const std::size_t body = out.find('#');  // else the image's end, before its terminator
  out.insert(body != std::string::npos ? body : out.rfind('\x1b'), definitions);
  return out;
}

std::string KittyImage(const IndexedImage& image, int id, int z) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (std::uint8_t index : image.pixels) {
    const Rgb& colour = kVgaPalette[index & 0x0F];
    rgb.insert(rgb.end(), {colour.r, colour.g, colour.b});
  }
  const ZlibLibrary* zlib = Zlib();
  if (zlib == nullptr) return {};
  uLongf packed_size = zlib->compress_bound(static_cast<uLong>(rgb.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (zlib->compress(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), 6) !=
      Z_OK)
    return {};
  const std::string data = Base64(packed.data(), packed_size);

  std::string out;
  for (std::size_t at = 0; at < data.size() || at == 0; at += kChunk) {
    const bool more = at + kChunk < data.size();
    out += "\x1b_G";
    if (at == 0) {
      // Transmit and show, RGB compressed with zlib, the cursor not moved, no replies.
      out += "a=T,f=24,o=z,s=" + std::to_string(image.width) +
             ",v=" + std::to_string(image.height) + ",i=" + std::to_string(id) +
             ",z=" + std::to_string(z) + ",C=1,q=2,";
    }
    // A transmission in chunks says which come more; one of a single chunk needs not.
    if (more || at > 0) out += more ? "m=1" : "m=0";
    if (out.back() == ',') out.pop_back();
    out += ';';
    out.append(data, at, kChunk);
    out += "\x1b\\";
  }
  return out;
}

std::string RemoveAllBytes(const PixelScreen* pixels) {
  if (pixels == nullptr) return {};
  return std::string(pixels->Protocol() == ImageProtocol::kKitty ? kKittyDeleteAll : kClearScreen);
}

std::string KittyDelete(int id) { return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\"; }

// ---------------------------------------------------------------------------------------
// The picture on the screen

PixelScreen::PixelScreen(ImageProtocol protocol, PixelGeometry geometry)
    : protocol_(protocol), geometry_(geometry) {}

int PixelScreen::ScaleFor(int columns, int rows) const {
  const int cell_width = geometry_.cell_width, cell_height = geometry_.cell_height;
  if (cell_width <= 0 || cell_height <= 0 || cell_width > kMaxCellPixels ||
      cell_height > kMaxCellPixels)
    return 0;
  // Any int of cells times a cell's pixels, in a type that holds the product.
  std::int64_t width = std::int64_t{columns} * cell_width;
  std::int64_t height =
      (std::int64_t{rows} - (protocol_ == ImageProtocol::kSixel ? 1 : 0)) * cell_height;
  if (geometry_.max_width > 0) width = std::min<std::int64_t>(width, geometry_.max_width);
  if (geometry_.max_height > 0) height = std::min<std::int64_t>(height, geometry_.max_height);
  return static_cast<int>(std::clamp<std::int64_t>(
      std::min(width / kGraphWidth, height / kGraphHeight), 0, kMaxImageScale));
}

int PixelScreen::Rows() const {
  if (scale_ <= 0) return 0;
  return (kGraphHeight * scale_ + geometry_.cell_height - 1) / geometry_.cell_height;
}

bool PixelScreen::Fit(int columns, int rows) {
  const int scale = ScaleFor(columns, rows);
  if (scale != scale_) shown_ = false;
  scale_ = scale;
  return scale_ > 0;
}

void PixelScreen::SetCellSize(int width, int height) {
  if (width == geometry_.cell_width && height == geometry_.cell_height) return;
  geometry_.cell_width = width;
  geometry_.cell_height = height;
  scale_ = 0;
  shown_ = false;
}

void PixelScreen::Forget() {
  shown_ = false;
  kitty_ids_.clear();
  covered_ = 0;
}

std::string PixelScreen::Remove() {
  // A sixel picture is pixels on the screen: clearing the screen takes it off, also where
  // there is no alternate screen to leave.
  std::string out = protocol_ == ImageProtocol::kSixel ? std::string(kClearScreen) : "";
  for (int id : kitty_ids_) out += KittyDelete(id);
  Forget();
  return out;
}

std::string PixelScreen::Draw(const Surface& surface, const Damage& damage) {
  if (scale_ <= 0) return {};
  if (damage.IsEverything()) shown_ = false;

  const int columns = (kGraphWidth * scale_ + geometry_.cell_width - 1) / geometry_.cell_width;
  const int rows = Rows();
  std::string out;
  if (!shown_) {
    const std::vector<int> old = std::move(kitty_ids_);
    kitty_ids_.clear();
    out = Place(surface, Rect{0, 0, columns, rows});
    for (int id : old) out += KittyDelete(id);  // under the new picture: no gap shows
    whole_bytes_ = out.size();
    updates_ = 0;
    band_row_ = -1;
    covered_ = 0;
  } else {
    const std::vector<Rect> boxes = ChangedBoxes(damage, columns, rows);
    for (const Rect& box : boxes) {
      out += Place(surface, box);
      ++updates_;
    }
    if (!boxes.empty() && band_row_ < 0 && covered_ == 0 && updates_ >= kMaxUpdates) {
      band_row_ = 0;
      band_column_ = 0;
      band_first_id_ = next_id_;
      updates_ = 0;
    }
    // The picture sent again in bands, one with each step that sends anything, so that no
    // step sends much more than its own cells.
    if (!boxes.empty() && band_row_ >= 0) out += NextBand(surface, columns, rows);
    // The kitty images under the bands are deleted a few with each step.
    if (!boxes.empty() && covered_ > 0) {
      const std::size_t n = std::min(covered_, kDeletesPerStep);
      for (std::size_t i = 0; i < n; ++i) out += KittyDelete(kitty_ids_[i]);
      kitty_ids_.erase(kitty_ids_.begin(), kitty_ids_.begin() + static_cast<long>(n));
      covered_ -= n;
    }
  }
  shown_ = true;
  return out;
}

// The next band of the picture sent again: whole cell rows, as many as keep it small, or
// where even one row is large (the credit line's at a high scale), part of a row.
std::string PixelScreen::NextBand(const Surface& surface, int columns, int rows) {
  const int bands = std::clamp(static_cast<int>(whole_bytes_ / kBandBytes) + 1, 1, rows);
  const int last_row =
      band_column_ > 0 ? band_row_ : std::min(rows - 1, band_row_ + (rows - 1) / bands);
  Rect box{band_column_, band_row_, columns - band_column_, last_row + 1 - band_row_};
  std::string band = Image(surface, box, next_id_);
  while (band.size() > kBandBytes && (box.h > 1 || box.w > 1)) {
    if (box.h > 1) {
      box.h = (box.h - 1) / 2 + 1;
    } else {
      box.w = (box.w - 1) / 2 + 1;
    }
    band = Image(surface, box, next_id_);
  }
  if (protocol_ == ImageProtocol::kKitty) kitty_ids_.push_back(next_id_++);
  band_column_ = box.Right() < columns ? box.Right() : 0;
  if (band_column_ == 0) band_row_ = box.Bottom();
  if (band_row_ >= rows) {
    // Every pixel is now under an image of the bands or one placed since.
    covered_ = static_cast<std::size_t>(std::find_if(kitty_ids_.begin(), kitty_ids_.end(),
                                                     [&](int id) { return id >= band_first_id_; }) -
                                        kitty_ids_.begin());
    band_row_ = -1;
  }
  return band;
}

// The cells, of the columns × rows the picture covers, that show damaged pixels, gathered
// into boxes that do not overlap: each group of touching damaged cells, and groups whose
// boxes meet, make one box.
std::vector<Rect> PixelScreen::ChangedBoxes(const Damage& damage, int columns, int rows) const {
  const int s = scale_, cw = geometry_.cell_width, ch = geometry_.cell_height;
  std::vector<char> dirty(static_cast<std::size_t>(columns * rows), 0);
  for (const Rect& part : damage.Within(kGraphWidth, kGraphHeight))
    for (int r = part.y * s / ch; r <= (part.Bottom() * s - 1) / ch; ++r)
      for (int c = part.x * s / cw; c <= (part.Right() * s - 1) / cw; ++c)
        dirty[static_cast<std::size_t>(r * columns + c)] = 1;

  std::vector<Rect> boxes;
  std::vector<int> stack;
  for (int start = 0; start < columns * rows; ++start) {
    if (dirty[static_cast<std::size_t>(start)] != 1) continue;
    Rect box{start % columns, start / columns, 1, 1};
    dirty[static_cast<std::size_t>(start)] = 2;
    stack.push_back(start);
    while (!stack.empty()) {
      const int cell = stack.back();
      stack.pop_back();
      const int c = cell % columns, r = cell / columns;
      box = Union(box, Rect{c, r, 1, 1});
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int nc = c + dc, nr = r + dr;
          if (nc < 0 || nr < 0 || nc >= columns || nr >= rows) continue;
          char& mark = dirty[static_cast<std::size_t>(nr * columns + nc)];
          if (mark == 1) mark = 2, stack.push_back(nr * columns + nc);
        }
    }
    boxes.push_back(box);
  }
  // Boxes of groups that reach into each other become one, so no cell goes out twice.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j) {
        Rect& a = boxes[i];
        const Rect& b = boxes[j];
        if (Intersection(a, b).Empty()) continue;
        a = Union(a, b);
        boxes.erase(boxes.begin() + static_cast<long>(j));
        merged = true;
      }
  }
  return boxes;
}

// One image of the cells of box, at its place on the screen: a kitty image has a new id.
std::string PixelScreen::Place(const Surface& surface, const Rect& box) {
  std::string out = Image(surface, box, next_id_);
  if (protocol_ == ImageProtocol::kKitty) kitty_ids_.push_back(next_id_++);
  return out;
}

// The image of the cells of box at its place, a kitty image with this id.
std::string PixelScreen::Image(const Surface& surface, const Rect& box, int id) const {
  const int s = scale_, cw = geometry_.cell_width, ch = geometry_.cell_height;
  const int x0 = box.x * cw, y0 = box.y * ch;
  const int x1 = std::min(box.Right() * cw, kGraphWidth * s);
  int y1 = std::min(box.Bottom() * ch, kGraphHeight * s);
  // A sixel band is six pixels high: the rows a band would leave undefined are drawn too.
  if (protocol_ == ImageProtocol::kSixel)
    y1 = std::min(y0 + (y1 - y0 + 5) / 6 * 6, kGraphHeight * s);

  IndexedImage image{x1 - x0, y1 - y0, {}};
  image.pixels.reserve(static_cast<std::size_t>(image.width * image.height));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) image.pixels.push_back(surface.Shown(x / s, y / s));

  std::string out =
      "\x1b"
      "7\x1b[" +
      std::to_string(box.y + 1) + ";" + std::to_string(box.x + 1) + "H";
  out += protocol_ == ImageProtocol::kSixel ? SixelImage(image) : KittyImage(image, id, id);
  out +=
      "\x1b"
      "8";
  return out;
}

}  // namespace pc::term

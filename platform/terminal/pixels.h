// The graphics screen as real pixels in a terminal that shows images (sixel or the kitty
// graphics protocol): the whole 640×480 surface at a whole-number scale from the top-left
// cell, and after that only the cells whose pixels changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/damage.h"
#include "platform/rect.h"
#include "platform/surface.h"

namespace pc::term {

enum class ImageProtocol { kSixel, kKitty };

// A picture of VGA palette indices, row by row.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The picture as one sixel image in the VGA palette, drawn from the cursor.
std::string SixelImage(const IndexedImage& image);
// The picture as a kitty graphics image with this id, shown at the cursor over every image of
// a lower z, the cursor staying where it is.
std::string KittyImage(const IndexedImage& image, int id, int z);
// Removes the kitty image with this id from the screen and from the terminal's memory.
std::string KittyDelete(int id);
// Removes every kitty image on the screen: for the ways out that cannot keep count.
inline constexpr std::string_view kKittyDeleteAll = "\x1b_Ga=d,d=A,q=2\x1b\\";

// The memory one whole picture may take while it is encoded, and what a pixel of it takes at
// most: its colour index, its RGB, their compressed copy and that in base64, in the image
// and in the bytes sent.
inline constexpr std::int64_t kImageMemoryBudget = std::int64_t{128} << 20;
inline constexpr std::int64_t kImageBytesPerPixel = 16;
// The largest scale shown: at most 9, where the picture fills an 8K screen (7680×4320), and
// at most what the memory budget allows. A terminal that reports more pixels gets no larger
// image, whose memory and time grow with the scale squared.
inline constexpr int kMaxImageScale = [] {
  int scale = 1;
  while (scale < 9 && std::int64_t{kGraphWidth} * kGraphHeight * (scale + 1) * (scale + 1) *
                              kImageBytesPerPixel <=
                          kImageMemoryBudget)
    ++scale;
  return scale;
}();
// The largest character cell taken from a terminal, in pixels a side: the 80×24 cells the
// game needs would fill more than an 8K screen with cells this large. A larger cell is a
// wrong report, and would have every step send the whole picture again.
inline constexpr int kMaxCellPixels = 256;

// What the terminal said of its pixels.
struct PixelGeometry {
  int cell_width = 0, cell_height = 0;  // one character cell
  int max_width = 0, max_height = 0;    // the largest image it takes; 0: no limit known
};

class PixelScreen;
// The bytes that take any picture of this kind off the screen, for the ways out that cannot
// keep count (an ending signal); empty for none.
std::string RemoveAllBytes(const PixelScreen* pixels);

class PixelScreen {
 public:
  PixelScreen(ImageProtocol protocol, PixelGeometry geometry);

  ImageProtocol Protocol() const { return protocol_; }
  // The largest whole scale at which the picture fits a terminal of columns × rows, at most
  // kMaxImageScale; 0: none. A sixel picture keeps off the last row, where drawing would
  // scroll the screen.
  int ScaleFor(int columns, int rows) const;
  // Takes the terminal's size; false when the picture does not fit it. A new scale makes the
  // next Draw send the whole picture.
  bool Fit(int columns, int rows);
  int Scale() const { return scale_; }
  // The rows of cells the picture covers from the top at its scale; 0 at none.
  int Rows() const;
  // Takes a new cell size (the terminal's font changed); the next Draw sends the whole picture.
  void SetCellSize(int width, int height);
  // The bytes that bring the terminal up to date with the surface: the whole picture when
  // nothing is on the screen or everything is damaged, else an image for each group of
  // cells that show damaged pixels (outside the damage the surface is as last drawn). After
  // many images the picture is sent again, a band with each step. Each image is placed at
  // its cell with the cursor saved and put back.
  std::string Draw(const Surface& surface, const Damage& damage);
  // The bytes that take the picture off the screen (a sixel picture with the whole screen);
  // the next Draw sends the whole picture.
  std::string Remove();
  // Forgets the picture, as after the screen was cleared: the next Draw sends it whole.
  void Forget();
  // Whether a picture is on the screen: also kitty images of a scale or cell size no longer
  // in force, which stay until deleted.
  bool Showing() const { return shown_ || !kitty_ids_.empty(); }

 private:
  std::vector<Rect> ChangedBoxes(const Damage& damage, int columns, int rows) const;
  std::string Place(const Surface& surface, const Rect& box);
  std::string Image(const Surface& surface, const Rect& box, int id) const;
  std::string NextBand(const Surface& surface, int columns, int rows);

  ImageProtocol protocol_;
  PixelGeometry geometry_;
  int scale_ = 0;
  bool shown_ = false;           // the picture is on the screen
  int updates_ = 0;              // images placed since the picture went out, or its bands
  std::size_t whole_bytes_ = 0;  // the bytes of the whole picture when it last went out
  int band_row_ = -1;            // the next cell row of the picture sent again; -1: none
  int band_column_ = 0;          // and its first cell, where a row goes in parts
  int band_first_id_ = 0;        // kitty: the first image of the bands
  std::size_t covered_ = 0;      // kitty: the first images, under the bands, to delete
  int next_id_ = 1;              // kitty: image ids and z values only grow
  std::vector<int> kitty_ids_;   // kitty: the images on the screen
};

}  // namespace pc::term

// Drawing the PC's screens as the pixels of a VGA monitor's picture, and scaling that
// picture into an output.
#include "platform/picture/picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/glyphs/fonts.h"

namespace pc::picture {

Rect CellPixels(Rect cells) {
  return {cells.x * kCellWidth, cells.y * kCellHeight, cells.w * kCellWidth, cells.h * kCellHeight};
}

Rect CursorPixels(int column, int row) {
  return {(column - 1) * kCellWidth, (row - 1) * kCellHeight + kCursorFirstLine, kCellWidth,
          kCursorLines};
}

void DrawGraphics(const Surface& surface, std::uint32_t* pixels, const Palette& palette) {
  DrawGraphicsPart(surface, {0, 0, kGraphWidth, kGraphHeight}, pixels, palette);
}

void DrawGraphicsPart(const Surface& surface, Rect part, std::uint32_t* pixels,
                      const Palette& palette) {
  part = Intersection(part, {0, 0, kGraphWidth, kGraphHeight});
  Palette shown = palette;
  shown[0] = palette[surface.Background() & 0x0F];
  for (int y = part.y; y < part.Bottom(); ++y) {
    const std::ptrdiff_t row = std::ptrdiff_t{y} * kGraphWidth;
    const std::uint8_t* index = surface.Pixels() + row;
    for (int x = part.x; x < part.Right(); ++x) pixels[row + x] = shown[index[x] & 0x0F];
  }
}

void DrawCellAt(const TextScreen& text, int column, int row, bool cursor_on, std::uint32_t* top,
                int pitch, const Palette& palette) {
  const Cell& cell = text.At(column, row);
  const std::array<std::uint8_t, 16>& glyph = kFont8x16[cell.ch];
  const std::uint32_t fg = palette[cell.Foreground()];
  const std::uint32_t bg = palette[cell.Background()];
  const bool cursor_here = cursor_on && column == text.CursorColumn() && row == text.CursorRow();
  for (int line = 0; line < kCellHeight; ++line) {
    std::uint8_t bits = glyph[static_cast<std::size_t>(line)];
    if (cursor_here && line >= kCursorFirstLine && line < kCursorFirstLine + kCursorLines)
      bits = 0xFF;
    std::uint32_t* out = top + std::ptrdiff_t{line} * pitch;
    for (int x = 0; x < kCellWidth; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
  }
}

void DrawCell(const TextScreen& text, int column, int row, bool cursor_on, std::uint32_t* pixels,
              const Palette& palette) {
  const Rect cell = CellPixels({column - 1, row - 1, 1, 1});
  DrawCellAt(text, column, row, cursor_on, pixels + cell.y * kTextPixelWidth + cell.x,
             kTextPixelWidth, palette);
}

void DrawText(const TextScreen& text, bool cursor_on, std::uint32_t* pixels,
              const Palette& palette) {
  DrawCells(text, {0, 0, kTextColumns, kTextRows}, cursor_on, pixels, palette);
}

void DrawCells(const TextScreen& text, Rect cells, bool cursor_on, std::uint32_t* pixels,
               const Palette& palette) {
  cells = Intersection(cells, {0, 0, kTextColumns, kTextRows});
  for (int row = cells.y + 1; row <= cells.Bottom(); ++row)
    for (int column = cells.x + 1; column <= cells.Right(); ++column)
      DrawCell(text, column, row, cursor_on, pixels, palette);
}

Rect FitPicture(int width, int height) {
  Rect r;
  if (width * 3 <= height * 4) {  // narrower than 4:3: bars above and below
    r.w = std::max(width, 0);
    r.h = r.w * 3 / 4;
  } else {
    r.h = std::max(height, 0);
    r.w = r.h * 4 / 3;
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

Rect WholePicture(int width, int height) {
  const int scale = std::min(width / kGraphWidth, height / kGraphHeight);
  if (scale < 1) return FitPicture(width, height);
  Rect r{0, 0, kGraphWidth * scale, kGraphHeight * scale};
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

Rect WholeText(int width, int height) {
  Rect area = WholePicture(width, height);
  int across = area.w / kTextPixelWidth, down = area.h / kTextPixelHeight;
  if (across < 1) return area;
  Rect r{0, 0, kTextPixelWidth * across, kTextPixelHeight * down};
  r.x = area.x + (area.w - r.w) / 2;
  r.y = area.y + (area.h - r.h) / 2;
  return r;
}

int FirstWindowScale(int usable_width, int usable_height) {
  // Keep a tenth of the desktop free for its panels and the window's frame.
  return std::min(usable_width * 9 / 10 / kGraphWidth, usable_height * 9 / 10 / kGraphHeight);
}

namespace {

// For each canvas pixel along one axis, the source pixels under it and their shares out of
// 256: the canvas pixel d covers source [d * source / dest, (d + 1) * source / dest).
struct Axis {
  std::vector<int> first;          // the first source pixel under canvas pixel d
  std::vector<std::size_t> start;  // where its shares begin in `share`; start[d + 1] ends them
  std::vector<std::uint16_t> share;
  std::size_t most = 0;  // the most source pixels under one canvas pixel

  // The source pixels under canvas pixel d of those made, from `from`, and their count.
  std::size_t Count(std::size_t d) const { return start[d + 1] - start[d]; }
  const std::uint16_t* Shares(std::size_t d) const { return &share[start[d]]; }
};

// Makes `axis` anew for canvas pixels from .. to, keeping its storage.
void MakeAxis(int source, int dest, int from, int to, Axis& axis) {
  axis.first.clear();
  axis.start.assign(1, 0);
  axis.share.clear();
  axis.most = 0;
  for (int d = from; d < to; ++d) {
    // In units of 1/dest of a source pixel.
    std::int64_t lo = std::int64_t{d} * source, hi = lo + source;
    int j = static_cast<int>(lo / dest);
    axis.first.push_back(j);
    // Shares rounded from running totals, so that they add up to exactly 256.
    int given = 0;
    for (std::int64_t edge = std::int64_t{j} * dest; edge < hi; edge += dest) {
      std::int64_t covered = std::min(hi, edge + dest) - lo;
      int total = static_cast<int>((covered * 256 + source / 2) / source);
      axis.share.push_back(static_cast<std::uint16_t>(total - given));
      given = total;
    }
    axis.start.push_back(axis.share.size());
    axis.most = std::max(axis.most, axis.start.back() - axis.start[axis.start.size() - 2]);
  }
}

// The three colours of `count` source pixels side by side, each the sum of theirs times
// their shares.
struct Sums {
  std::uint32_t r = 0, g = 0, b = 0;
};
Sums Blend(const std::uint32_t* under, const std::uint16_t* share, std::size_t count) {
  Sums sums;
  for (std::size_t k = 0; k < count; ++k) {
    sums.r += share[k] * ((under[k] >> 16) & 0xFF);
    sums.g += share[k] * ((under[k] >> 8) & 0xFF);
    sums.b += share[k] * (under[k] & 0xFF);
  }
  return sums;
}

// One source row blended across: for each canvas column, its three colours' sums.
void BlendAcross(const std::uint32_t* row, const Axis& across, std::uint32_t* sums) {
  for (std::size_t d = 0; d < across.first.size(); ++d, sums += 3) {
    const std::uint32_t* under = row + across.first[d];
    const std::size_t count = across.Count(d);
    if (count == 1) {  // inside one source pixel
      sums[0] = (*under >> 8) & 0xFF00, sums[1] = *under & 0xFF00, sums[2] = (*under & 0xFF) << 8;
      continue;
    }
    const Sums blend = Blend(under, across.Shares(d), count);
    sums[0] = blend.r, sums[1] = blend.g, sums[2] = blend.b;
  }
}

}  // namespace

void ScalePicture(const std::uint32_t* source, int source_w, int source_h, const Canvas& canvas,
                  Rect fit, Rect part) {
  int x0 = std::max({part.x, fit.x, 0}), y0 = std::max({part.y, fit.y, 0});
  int x1 = std::min({part.x + part.w, fit.x + fit.w, canvas.width});
  int y1 = std::min({part.y + part.h, fit.y + fit.h, canvas.height});
  if (x0 >= x1 || y0 >= y1 || source_w <= 0 || source_h <= 0) return;
  // Kept from call to call, so that a step's few small parts make no allocations.
  thread_local Axis across, down;
  thread_local std::vector<std::uint32_t> blended;       // source rows blended across, by slot
  thread_local std::vector<int> held;                    // the source row each slot holds
  thread_local std::vector<const std::uint32_t*> lines;  // a canvas row's source rows
  MakeAxis(source_w, fit.w, x0 - fit.x, x1 - fit.x, across);
  MakeAxis(source_h, fit.h, y0 - fit.y, y1 - fit.y, down);
  // Each canvas row takes at most down.most consecutive source rows, each blended across
  // once into the slot of its number modulo that many, where the next canvas rows find it.
  const auto width = static_cast<std::size_t>(x1 - x0);
  const std::size_t slots = down.most;
  blended.resize(slots * width * 3);
  held.assign(slots, -1);
  auto row_blended = [&](int j) {
    const std::size_t slot = static_cast<std::size_t>(j) % slots;
    std::uint32_t* sums = &blended[slot * width * 3];
    if (held[slot] != j) {
      BlendAcross(source + std::ptrdiff_t{j} * source_w, across, sums);
      held[slot] = j;
    }
    return static_cast<const std::uint32_t*>(sums);
  };
  int single = -1;  // the source row the canvas row above shows alone, if it does
  for (int y = y0; y < y1; ++y) {
    const auto row = static_cast<std::size_t>(y - y0);
    const std::size_t rows = down.Count(row);
    const std::uint16_t* share = down.Shares(row);
    std::uint32_t* out = canvas.pixels + std::ptrdiff_t{y} * canvas.pitch + x0;
    if (rows == 1 && down.first[row] == single) {  // the same as the row above
      std::copy_n(out - canvas.pitch, width, out);
      continue;
    }
    if (rows == 1 && across.most == 1) {  // a whole multiple across: pixels copied
      single = down.first[row];
      const std::uint32_t* from = source + std::ptrdiff_t{single} * source_w;
      for (std::size_t x = 0; x < width; ++x) out[x] = 0xFF000000u | from[across.first[x]];
      continue;
    }
    if (rows == 1) {
      single = down.first[row];
      const std::uint32_t* sums = row_blended(single);
      for (std::size_t x = 0; x < width; ++x, sums += 3)
        out[x] = 0xFF000000u | ((sums[0] + 128) >> 8) << 16 | ((sums[1] + 128) >> 8) << 8 |
                 ((sums[2] + 128) >> 8);
      continue;
    }
    single = -1;
    lines.clear();
    for (std::size_t i = 0; i < rows; ++i)
      lines.push_back(row_blended(down.first[row] + static_cast<int>(i)));
    for (std::size_t x = 0; x < width; ++x) {
      std::uint32_t r = 32768, g = 32768, b = 32768;
      for (std::size_t i = 0; i < rows; ++i) {
        const std::uint32_t* sums = lines[i] + 3 * x;
        r += share[i] * sums[0];
        g += share[i] * sums[1];
        b += share[i] * sums[2];
      }
      out[x] = 0xFF000000u | (r >> 16) << 16 | (g >> 16) << 8 | (b >> 16);
    }
  }
}

Rect ScaledRect(Rect changed, int source_w, int source_h, Rect fit) {
  if (changed.Empty() || source_w <= 0 || source_h <= 0) return {};
  auto low = [](int s, int dest, int source) {
    return static_cast<int>(std::int64_t{s} * dest / source);
  };
  auto high = [](int s, int dest, int source) {
    return static_cast<int>((std::int64_t{s} * dest + source - 1) / source);
  };
  Rect r;
  r.x = fit.x + low(changed.x, fit.w, source_w);
  r.y = fit.y + low(changed.y, fit.h, source_h);
  r.w = fit.x + high(changed.x + changed.w, fit.w, source_w) - r.x;
  r.h = fit.y + high(changed.y + changed.h, fit.h, source_h) - r.y;
  return r;
}

namespace {

// The help's lines as paragraphs: a line that starts with a small letter or with spaces
// goes on from the line before it.
std::vector<std::string> Paragraphs(std::span<const std::string_view> lines) {
  std::vector<std::string> paragraphs;
  for (std::string_view line : lines) {
    const bool goes_on = !line.empty() && (line[0] == ' ' || (line[0] >= 'a' && line[0] <= 'z'));
    if (goes_on && !paragraphs.empty()) {
      paragraphs.back() += ' ';
      paragraphs.back() += line.substr(std::min(line.find_first_not_of(' '), line.size()));
    } else {
      paragraphs.emplace_back(line);
    }
  }
  return paragraphs;
}

// The paragraphs with their words wrapped to `columns`, the lines after a paragraph's first
// indented by two.
std::vector<std::string> Wrapped(const std::vector<std::string>& paragraphs, int columns) {
  std::vector<std::string> out;
  const auto width = static_cast<std::size_t>(columns);
  for (std::string_view paragraph : paragraphs) {
    std::string current;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      const std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
      std::string_view word = paragraph.substr(at, end - at);
      at = std::min(paragraph.find_first_not_of(' ', end), paragraph.size());
      if (word.empty()) continue;
      const bool first = current.find_first_not_of(' ') == std::string::npos;
      if (!first && current.size() + 1 + word.size() > width) {
        out.push_back(current);
        current = "  ";
      } else if (!first) {
        current += ' ';
      }
      current += word.substr(0, width - std::min(width, current.size()));
    }
    out.push_back(current);
  }
  return out;
}

}  // namespace

bool DrawHelp(const Canvas& canvas, Rect area, std::span<const std::string_view> lines) {
  area = Intersection(area, {0, 0, canvas.width, canvas.height});
  if (lines.empty() || area.Empty()) return false;
  // Glyphs a whole number of times the font's size: one on outputs up to 720 pixels high
  // and more above, as long as the columns are enough.
  int size = std::max(1, area.h / 720);
  auto columns = [&](int k) { return area.w / (kCellWidth * k) - 2; };
  while (size > 1 && columns(size) < kHelpColumns) --size;
  if (columns(size) < kHelpColumns) return false;
  // The heading, a blank line, the rest.
  std::vector<std::string> text = Wrapped(Paragraphs(lines.first(1)), columns(size));
  const std::size_t heading = text.size();
  text.emplace_back();
  for (std::string& line : Wrapped(Paragraphs(lines.subspan(1)), columns(size)))
    text.push_back(std::move(line));
  const int glyph_w = kCellWidth * size, glyph_h = kCellHeight * size;
  if ((static_cast<int>(text.size()) + 2) * glyph_h > area.h) return false;
  int y = area.y + glyph_h;
  for (std::size_t i = 0; i < text.size(); ++i, y += glyph_h) {
    const std::uint32_t ink = i < heading ? kArgb[15] : kArgb[7];
    int x = area.x + glyph_w;
    for (const char c : text[i]) {
      const std::array<std::uint8_t, 16>& glyph = kFont8x16[static_cast<std::uint8_t>(c)];
      for (int line = 0; line < glyph_h; ++line) {
        std::uint32_t* out = canvas.pixels + std::ptrdiff_t{y + line} * canvas.pitch + x;
        const std::uint8_t bits = glyph[static_cast<std::size_t>(line / size)];
        for (int dx = 0; dx < glyph_w; ++dx)
          if (bits & (0x80 >> (dx / size))) out[dx] = ink;
      }
      x += glyph_w;
    }
  }
  return true;
}

bool CursorOn(Millis t) { return (t / kCursorBlinkMillis) % 2 == 0; }

Millis NextCursorChange(Millis t) { return (t / kCursorBlinkMillis + 1) * kCursorBlinkMillis; }

}  // namespace pc::picture

// Rendering a run into an animated GIF with giflib: one frame for each screen shown (and
// each blink of the text cursor), holding only the pixels that changed, for as long as the
// screen stayed.
#include "platform/record/render_host.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/palette.h"
#include "platform/picture/picture.h"
#include "platform/record/record.h"
#include "platform/surface.h"

namespace pc {

namespace {

constexpr int kWidth = kGraphWidth, kHeight = kGraphHeight;
// The text screen's 400 rows in the middle of the 480, as a monitor shows them.
constexpr int kTextTop = (kHeight - picture::kTextPixelHeight) / 2;
// The last screen stays this long before the animation starts again.
constexpr Millis kLastScreenMillis = 3000;

// The picture maker's pixels as the palette's indices, which the GIF's pixels are.
constexpr picture::Palette kIndices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

// The GIF file: its header, then frames as they are given.
class GifWriter {
 public:
  explicit GifWriter(GifFileType* gif) : gif_(gif) {}
  ~GifWriter() { Close(); }

  bool Start() {
    std::array<GifColorType, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
      colours[i] = {kVgaPalette[i].r, kVgaPalette[i].g, kVgaPalette[i].b};
    ColorMapObject* map = GifMakeMapObject(16, colours.data());
    if (!map) return Failed(E_GIF_ERR_NOT_ENOUGH_MEM);
    EGifSetGifVersion(gif_, true);
    const bool ok = EGifPutScreenDesc(gif_, kWidth, kHeight, 4, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok) return Failed(gif_->Error);
    // Played in a loop, as an animation on a page is.
    static const char kLoop[] = "NETSCAPE2.0";
    const unsigned char forever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, kLoop) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, forever) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK)
      return Failed(gif_->Error);
    return true;
  }

  // The part of `picture` within the box, shown for `centiseconds`.
  bool Frame(const std::vector<std::uint8_t>& picture, int left, int top, int width, int height,
             int centiseconds) {
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, centiseconds, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
            GIF_OK ||
        EGifPutImageDesc(gif_, left, top, width, height, false, nullptr) != GIF_OK)
      return Failed(gif_->Error);
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = top; y < top + height; ++y) {
      const auto row = picture.begin() + std::ptrdiff_t{y} * kWidth + left;
      std::copy(row, row + width, line.begin());
      if (EGifPutLine(gif_, line.data(), width) != GIF_OK) return Failed(gif_->Error);
    }
    return true;
  }

  bool Close() {
    if (!gif_) return true;
    int error = 0;
    const bool ok = EGifCloseFile(gif_, &error) == GIF_OK;
    gif_ = nullptr;
    return ok || Failed(error);
  }
  const std::string& Failure() const { return failure_; }

 private:
  bool Failed(int error) {
    if (failure_.empty()) {
      const char* text = GifErrorString(error);
      failure_ = text ? text : "cannot write the GIF";
    }
    return false;
  }

  GifFileType* gif_;
  std::string failure_;
};

std::unique_ptr<RenderHost> RenderHost::Open(const std::string& path, bool overwrite,
                                             std::string& why) {
  const int fd = CreateOutputFile(path, overwrite, why);
  if (fd < 0) return nullptr;
  int error = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &error);
  if (!gif) {
    close(fd);
    why = GifErrorString(error);
    return nullptr;
  }
  auto writer = std::make_unique<GifWriter>(gif);
  if (!writer->Start()) {
    why = writer->Failure();
    return nullptr;
  }
  return std::unique_ptr<RenderHost>(new RenderHost(std::move(writer)));
}

RenderHost::RenderHost(std::unique_ptr<GifWriter> gif) : gif_(std::move(gif)) {}
RenderHost::~RenderHost() = default;

// ---------------------------------------------------------------------------------------
// The run

void RenderHost::Show(const Screen& screen) {
  Flush(now_);
  mode_ = screen.mode;
  if (mode_ == Mode::kGraphics) {
    graphics_ = screen.graphics.ShownPixels();
  } else {
    text_ = screen.text;
  }
  shown_ = now_;
}

void RenderHost::Wait(Keyboard& /*keyboard*/, std::optional<Millis> deadline) {
  if (!deadline) throw ProgramExit{};
  now_ = std::max(now_, *deadline);
}

void RenderHost::Finish(const ProgramExit& /*exit*/) {
  Flush(now_ + kLastScreenMillis);
  if (pending_since_) WritePending(now_ + kLastScreenMillis);
  if (!gif_->Close() && failure_.empty()) failure_ = gif_->Failure();
}

void RenderHost::Flush(Millis until) {
  if (!shown_) return;
  if (mode_ == Mode::kGraphics) {
    Emit(graphics_, *shown_);
    return;
  }
  std::vector<std::uint32_t> pixels(picture::kTextPixelWidth * picture::kTextPixelHeight);
  std::vector<std::uint8_t> screen(kWidth * kHeight, 0);
  for (Millis t = *shown_; t < until || t == *shown_; t = picture::NextCursorChange(t)) {
    picture::DrawText(*text_, picture::CursorOn(t), pixels.data(), kIndices);
    std::transform(pixels.begin(), pixels.end(), screen.begin() + kTextTop * kWidth,
                   [](std::uint32_t index) { return static_cast<std::uint8_t>(index); });
    Emit(screen, t);
  }
}

// The picture shown from `since`: the one before it is written with its duration, unless
// the two look alike. A picture shown for less than two centiseconds (which players
// stretch to a tenth of a second) is left out, the next one shown from its start.
void RenderHost::Emit(const std::vector<std::uint8_t>& picture, Millis since) {
  if (pending_since_ && picture == pending_) return;
  if (pending_since_ && !WritePending(since)) {
    pending_ = picture;
    return;
  }
  pending_ = picture;
  pending_since_ = since;
}

bool RenderHost::WritePending(Millis until) {
  // Whole centiseconds of the run's clock, rounded alike at both ends so that none is lost.
  const int centiseconds = static_cast<int>((until + 5) / 10 - (*pending_since_ + 5) / 10);
  if (centiseconds < 2) return false;
  if (written_.empty()) written_.assign(pending_.size(), 0xFF);  // the first frame is whole
  const auto differs = [&](int x, int y) {
    const auto i = static_cast<std::size_t>(y * kWidth + x);
    return pending_[i] != written_[i];
  };
  int top = kHeight, bottom = -1, left = kWidth, right = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (!differs(x, y)) continue;
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  if (bottom < 0) top = bottom = left = right = 0;  // nothing changed: one pixel again
  if (gif_->Frame(pending_, left, top, right - left + 1, bottom - top + 1, centiseconds)) {
    ++frames_;
  } else if (failure_.empty()) {
    failure_ = gif_->Failure();
  }
  written_ = pending_;
  return true;
}

}  // namespace pc

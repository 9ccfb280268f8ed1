// Rendering a replay into an animated GIF: the animation shows each screen of the run with
// its exact 16-colour pixels, for as long as the run showed it.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game_driver.h"
#include "platform/picture/picture.h"
#include "platform/record/record.h"
#include "platform/record/recorded_host.h"
#include "platform/record/render_host.h"

namespace {

using namespace driver;

// The animation's pictures as a player composes them, each with its time in centiseconds.
struct Picture {
  std::vector<std::uint8_t> pixels;
  int start = 0, duration = 0;
};

std::vector<Picture> Play(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (!gif) return {};
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 640);
  EXPECT_EQ(gif->SHeight, 480);
  std::vector<Picture> pictures;
  std::vector<std::uint8_t> canvas(640 * 480, 0);
  int time = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      std::copy_n(image.RasterBits + y * d.Width, d.Width,
                  &canvas[static_cast<std::size_t>((d.Top + y) * 640 + d.Left)]);
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    pictures.push_back({canvas, time, control.DelayTime});
    time += control.DelayTime;
  }
  DGifCloseFile(gif, &error);
  return pictures;
}

TEST(Render, TheAnimationShowsEachScreenOfTheRunWithItsPixelsAndTime) {
  const auto temp = std::filesystem::temp_directory_path();
  const std::string record_path = temp / ("wormfield-render-" + std::to_string(getpid()) + ".rec");
  const std::string gif_path = temp / ("wormfield-render-" + std::to_string(getpid()) + ".gif");
  std::filesystem::remove(record_path);
  std::filesystem::remove(gif_path);

  // A game with runs and turns, then the listing, recorded on the test host.
  pc::TestHost live;
  live.SetTimeOfDay(TimeOfDayAvoiding({250, 260, 270, 280}));
  live.Press(kRight);
  live.PressAt(kStep * 3 + 1, kUp);
  live.PressAt(kStep * 5 + 1, Char('s'));
  for (pc::Key key : {kEsc, Char('x'), Char('1'), kEsc, kEsc}) live.Press(key);
  {
    std::string why;
    auto file = pc::RecordFile::Create(record_path, false, "1.0.0", why);
    ASSERT_TRUE(file) << why;
    Game = GameState{};
    pc::RecordedHost host(live, nullptr, &*file);
    const pc::Attachment attached(host);
    pc::TheMachine().Run(RunProgram);
  }
  auto read = pc::ReadRecordFile(record_path);
  ASSERT_TRUE(std::holds_alternative<pc::Record>(read));
  const pc::Record record = std::get<pc::Record>(read);

  std::string why;
  auto render = pc::RenderHost::Open(gif_path, false, why);
  ASSERT_TRUE(render) << why;
  {
    Game = GameState{};
    pc::RecordedHost host(*render, &record, nullptr);
    host.EndWithRecord();
    const pc::Attachment attached(host);
    pc::TheMachine().Run(RunProgram);
  }
  EXPECT_EQ(render->Failure(), "");
  EXPECT_FALSE(pc::RenderHost::Open(gif_path, false, why));  // kept unless overwritten

  const std::vector<Picture> pictures = Play(gif_path);
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(render->Frames(), static_cast<long>(pictures.size()));
  // The run's length and the last screen's three seconds, in centiseconds.
  const pc::Millis end = record.events.back().time;
  EXPECT_NEAR(pictures.back().start + pictures.back().duration, static_cast<int>((end + 3000) / 10),
              1);

  // Every graphics screen the run showed for 20 ms or more (a player shows none shorter) is a
  // picture of the animation, in order, at its time.
  std::size_t next = 0;
  int graphics_screens = 0;
  std::vector<std::uint8_t> before;
  const std::vector<pc::ShownFrame>& frames = live.Frames();
  for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
    const pc::ShownFrame& frame = frames[i];
    if (frame.mode != pc::Mode::kGraphics || frames[i + 1].time - frame.time < 20) continue;
    if (frame.graphics->ShownPixels() == before) continue;  // shown again, unchanged
    before = frame.graphics->ShownPixels();
    ++graphics_screens;
    SCOPED_TRACE("the screen shown at " + std::to_string(frame.time) + " ms");
    const std::vector<std::uint8_t> pixels = frame.graphics->ShownPixels();
    while (next < pictures.size() && pictures[next].pixels != pixels) ++next;
    ASSERT_LT(next, pictures.size());
    EXPECT_NEAR(pictures[next].start, static_cast<int>(frame.time / 10), 1);
  }
  EXPECT_GT(graphics_screens, 5);
  // The menu the run ended in, in the middle 400 rows, black above and below, its cursor
  // lit or not.
  const std::vector<std::uint8_t>& last = pictures.back().pixels;
  std::vector<std::uint32_t> drawn(640 * 400);
  const pc::picture::Palette indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  bool matches = false;
  for (bool cursor_on : {false, true}) {
    pc::picture::DrawText(live.LastShown().text, cursor_on, drawn.data(), indices);
    matches |= std::equal(drawn.begin(), drawn.end(), last.begin() + 40 * 640);
  }
  EXPECT_TRUE(matches);
  EXPECT_EQ(std::count(last.begin(), last.begin() + 40 * 640, 0), 40 * 640);
  EXPECT_EQ(std::count(last.end() - 40 * 640, last.end(), 0), 40 * 640);
  std::filesystem::remove(record_path);
  std::filesystem::remove(gif_path);
}

}  // namespace

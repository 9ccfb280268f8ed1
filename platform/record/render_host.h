// The host of --render: shows nothing, runs the program on a clock of its own at once, and
// writes every screen it is shown into an animated GIF with the time it stayed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace pc {

class GifWriter;

class RenderHost : public Host {
 public:
  // Writes the animation to `path` (an existing file only when `overwrite`); nullptr with
  // the reason in `why` when the file cannot be made.
  static std::unique_ptr<RenderHost> Open(const std::string& path, bool overwrite,
                                          std::string& why);
  ~RenderHost() override;

  void Show(const Screen& screen) override;
  // A wait for a key ends the run: no one is there to press one.
  void Wait(Keyboard& keyboard, std::optional<Millis> deadline) override;
  void Poll(Keyboard& /*keyboard*/) override {}
  Millis Now() override { return now_; }
  // Writes the last screen and closes the file.
  void Finish(const ProgramExit& exit) override;
  // Why the animation could not be written in full; empty when it was.
  const std::string& Failure() const { return failure_; }
  // The frames written so far.
  long Frames() const { return frames_; }

 private:
  explicit RenderHost(std::unique_ptr<GifWriter> gif);
  // The screen shown from `shown_` until `until`, as pictures: the text cursor blinks.
  void Flush(Millis until);
  void Emit(const std::vector<std::uint8_t>& picture, Millis since);
  // Writes the picture waiting, shown until then; false when too short to be written.
  bool WritePending(Millis until);

  std::unique_ptr<GifWriter> gif_;
  Millis now_ = 0;
  std::optional<Millis> shown_;  // when the screen held was shown
  Mode mode_ = Mode::kText;
  std::vector<std::uint8_t> graphics_;  // the screen held: colour indices, 640×480
  std::optional<TextScreen> text_;      // or the text screen
  std::vector<std::uint8_t> written_;   // the picture the animation shows so far
  std::vector<std::uint8_t> pending_;   // a picture waiting for its duration
  std::optional<Millis> pending_since_;
  long frames_ = 0;
  std::string failure_;
};

}  // namespace pc

// The window's watch of the device directory: a device coming wakes the event wait, with no
// wake before, and the watch ends though wakes were still to come.
#include <SDL.h>  // IWYU pragma: keep (the parts of SDL are included through it)
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/window/pad.h"

namespace pc::window {
namespace {

TEST(DeviceWatch, ADeviceComingWakesTheEventWait) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  char directory[] = "/tmp/wormfield-devices-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string device = std::string(directory) + "/event0";
  {
    DeviceWatch watch;
    EXPECT_FALSE(watch.Start("/nonexistent/wormfield-devices"));
    ASSERT_TRUE(watch.Start(directory));
    SDL_Event event;
    EXPECT_EQ(SDL_PollEvent(&event), 0) << "a wake with no device come";
    std::FILE* file = std::fopen(device.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // The wait ends when the wake comes; its limit only keeps a broken watch from hanging.
    ASSERT_EQ(SDL_WaitEventTimeout(&event, 60000), 1) << "no wake for the device";
    EXPECT_GE(event.type, static_cast<Uint32>(SDL_USEREVENT));
  }  // the watch ends here, with settling wakes still to come
  unlink(device.c_str());
  rmdir(directory);
  SDL_Quit();
}

}  // namespace
}  // namespace pc::window

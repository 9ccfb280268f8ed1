// The pad as a keyboard: each button's and the stick's keystroke, the stick's dead zone,
// one keystroke per push, the repeat of a held direction and the break chord.
#include "platform/pad.h"

#include <gtest/gtest.h>

#include <string>

namespace pc {
namespace {

using enum PadButton;

// The codes ReadKey gives for everything waiting, as text: "27" for Esc, "0 72" for Up.
std::string Taken(Keyboard& keyboard) {
  std::string codes;
  while (auto code = keyboard.Take()) codes += (codes.empty() ? "" : " ") + std::to_string(*code);
  return codes;
}

PadState Buttons(std::initializer_list<PadButton> buttons) {
  PadState state;
  for (PadButton button : buttons) state.Hold(button);
  return state;
}

PadState Stick(float x, float y) {
  PadState state;
  state.stick_x = x;
  state.stick_y = y;
  return state;
}

// A pad and the keyboard it types into, stepped through states at given times.
struct Pad {
  PadKeys keys;
  Keyboard keyboard;
  std::string At(Millis now, const PadState& state) {
    keys.Update(state, now, keyboard);
    return Taken(keyboard);
  }
};

TEST(PadKeys, EachControlTypesItsKeystrokeOncePerPush) {
  struct Case {
    const char* name;
    PadState state;
    std::string pushed, released;
  };
  const Case cases[] = {
      {"A: 3", Buttons({kA}), "51", ""},
      {"B: Esc", Buttons({kB}), "27", ""},
      {"X: 1", Buttons({kX}), "49", ""},
      {"Y: 2", Buttons({kY}), "50", ""},
      {"left shoulder: Space", Buttons({kLeftShoulder}), "32", ""},
      {"right shoulder: Space", Buttons({kRightShoulder}), "32", ""},
      {"d-pad up", Buttons({kUp}), "0 72", ""},
      {"d-pad down", Buttons({kDown}), "0 80", ""},
      {"d-pad left", Buttons({kLeft}), "0 75", ""},
      {"d-pad right", Buttons({kRight}), "0 77", ""},
      {"stick up", Stick(0, -1), "0 72", ""},
      {"stick down", Stick(0, 1), "0 80", ""},
      {"stick left", Stick(-1, 0), "0 75", ""},
      {"stick right", Stick(1, 0), "0 77", ""},
      {"stick's furthest axis decides", Stick(0.6f, -0.9f), "0 72", ""},
      {"Start: 3 when released", Buttons({kStart}), "", "51"},
      {"Back: Esc when released", Buttons({kBack}), "", "27"},
      {"two buttons at once: both", Buttons({kX, kY}), "49 50", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pad pad;
    EXPECT_EQ(pad.At(0, c.state), c.pushed);
    EXPECT_EQ(pad.At(100, c.state), "") << "held: no second keystroke";
    EXPECT_EQ(pad.At(200, PadState{}), c.released);
    EXPECT_EQ(pad.At(300, c.state), c.pushed) << "pushed again";
  }
}

TEST(PadKeys, StickHasADeadZoneAndDoesNotChatterAtItsEdge) {
  Pad pad;
  EXPECT_EQ(pad.At(0, Stick(0.45f, 0.2f)), "") << "inside the dead zone";
  EXPECT_EQ(pad.At(10, Stick(0.55f, 0)), "0 77");
  // Wobbling between the two thresholds is one push.
  EXPECT_EQ(pad.At(20, Stick(0.35f, 0)), "");
  EXPECT_EQ(pad.At(30, Stick(0.6f, 0)), "");
  EXPECT_EQ(pad.At(40, Stick(0.32f, 0.1f)), "");
  // A diagonal near the push's axis stays that push; an axis clearly further takes over.
  EXPECT_EQ(pad.At(50, Stick(0.7f, 0.75f)), "");
  EXPECT_EQ(pad.At(60, Stick(0.3f, 0.95f)), "0 80");
  // Back inside the release threshold ends the push; the next push counts again.
  EXPECT_EQ(pad.At(70, Stick(0, 0.25f)), "");
  EXPECT_EQ(pad.At(80, Stick(0, 0.45f)), "");
  EXPECT_EQ(pad.At(90, Stick(0, 0.5f)), "0 80");
}

TEST(PadKeys, HeldDirectionRepeatsAsAHeldKey) {
  Pad pad;
  const PadState right = Buttons({kRight});
  EXPECT_EQ(pad.At(0, right), "0 77");
  EXPECT_EQ(pad.keys.Deadline(), kRepeatDelayMillis);
  EXPECT_EQ(pad.At(kRepeatDelayMillis - 1, right), "");
  EXPECT_EQ(pad.At(kRepeatDelayMillis, right), "0 77");
  EXPECT_EQ(pad.keys.Deadline(), kRepeatDelayMillis + kRepeatMillis);
  // An update far too late gives one repeat, not all it missed.
  EXPECT_EQ(pad.At(kRepeatDelayMillis + 10 * kRepeatMillis, right), "0 77");
  EXPECT_EQ(pad.keys.Deadline(), kRepeatDelayMillis + 11 * kRepeatMillis);

  // The newest direction repeats; letting it go stops the repeat though another is held.
  PadState both = right;
  both.Hold(kUp);
  EXPECT_EQ(pad.At(2000, both), "0 72");
  EXPECT_EQ(pad.At(2000 + kRepeatDelayMillis, both), "0 72");
  EXPECT_EQ(pad.At(2600, right), "");
  EXPECT_EQ(pad.keys.Deadline(), std::nullopt);
  EXPECT_EQ(pad.At(5000, right), "");

  // Buttons do not repeat: a held A is one '3', with nothing to wait for.
  Pad button;
  EXPECT_EQ(button.At(0, Buttons({kA})), "51");
  EXPECT_EQ(button.keys.Deadline(), std::nullopt);
  EXPECT_EQ(button.At(3000, Buttons({kA})), "");
}

TEST(PadKeys, BackAndStartHeldTogetherBreakAfterASecond) {
  Pad pad;
  EXPECT_EQ(pad.At(0, Buttons({kBack})), "");
  EXPECT_EQ(pad.At(100, Buttons({kBack, kStart})), "");
  EXPECT_EQ(pad.keys.Deadline(), 100 + kBreakChordMillis);
  pad.At(100 + kBreakChordMillis - 1, Buttons({kBack, kStart}));
  EXPECT_FALSE(pad.keyboard.BreakPending());
  pad.At(100 + kBreakChordMillis, Buttons({kBack, kStart}));
  EXPECT_TRUE(pad.keyboard.BreakPending());
  pad.keyboard.Clear();
  EXPECT_EQ(pad.At(1500, Buttons({kBack, kStart})), "");
  EXPECT_FALSE(pad.keyboard.BreakPending()) << "one break per chord";
  // Released one after the other, the chord's buttons type nothing.
  EXPECT_EQ(pad.At(1600, Buttons({kStart})), "");
  EXPECT_EQ(pad.At(1700, PadState{}), "");

  // Let go early, the chord is no break and types nothing either.
  Pad early;
  early.At(0, Buttons({kBack, kStart}));
  EXPECT_EQ(early.At(kBreakChordMillis - 1, Buttons({kBack})), "");
  EXPECT_EQ(early.At(kBreakChordMillis + 100, PadState{}), "");
  EXPECT_FALSE(early.keyboard.BreakPending());
  // The next push of Back alone is Esc again.
  early.At(3000, Buttons({kBack}));
  EXPECT_EQ(early.At(3100, PadState{}), "27");
}

}  // namespace
}  // namespace pc

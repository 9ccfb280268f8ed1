// The window host's key translation: sequences of SDL events, as a desktop sends them, and
// the PC keystrokes they must become.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/keys.h"

namespace pc::window {
namespace {

// Feeds hand-made SDL key and text events through a KeyTranslator and checks the PC key actions
// that come out. The small builders make the events and the expected actions, and tables pair a
// sequence of events with its result. Each sequence gets a translator of its own, because the
// meaning of an event can depend on the ones before it. What Translate returns is collected event
// by event, then what Flush still gives is added, and Describe turns both sides into text to
// compare. The tests cover the default handling, the choice between repeating and counting a held
// key once, and events that are no keys.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, SDL_Keycode sym, Uint16 mod, bool repeat) {
  SDL_Event e{};
  e.type = type;
  // Derived from the type, so that the two fields cannot disagree about whether the key went down
  // or up.
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}
// A first press. The modifiers travel in each event, so a case can give a key with Ctrl or Shift
// without sending that modifier's own key-down first.
SDL_Event Down(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  return KeyEvent(SDL_KEYDOWN, code, sym, mod, false);
}
// What the desktop sends while a key stays down: another SDL_KEYDOWN, told from a first press by
// its repeat flag alone.
SDL_Event Repeat(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  return KeyEvent(SDL_KEYDOWN, code, sym, mod, true);
}
// For a modifier's own release the cases pass the state after it, so letting go of Alt comes with
// KMOD_NONE.
SDL_Event Up(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  return KeyEvent(SDL_KEYUP, code, sym, mod, false);
}
// Typed text comes as an event of its own, with neither scan code, modifiers nor a repeat flag.
// Whether it belongs to a Ctrl combination, a keypad key or a held key can be told only from the
// key events before it.
SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event holds its text in a fixed array, so it is copied with a bound and always ends in a
  // zero; longer text would be cut. The "%s" keeps a percent sign in the text from being read as a
  // format.
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  return e;
}

// The scan code is a plain 0 here, as Describe leaves out the scan code of any key that has a
// character.
KeyAction Char(std::uint8_t ch) { return {KeyAction::Kind::kKey, Key{ch, 0}}; }
// Relies on Extended giving character code 0, for only then does Describe print the scan code:
// Ext(72) becomes "{0,72} ".
KeyAction Ext(std::uint8_t scan_code) { return {KeyAction::Kind::kKey, Extended(scan_code)}; }
// The key stays empty in this action and the next; Describe prints their kind alone, so a key in
// them would not be compared.
const KeyAction kBreak{KeyAction::Kind::kBreak, {}};
const KeyAction kFullscreen{KeyAction::Kind::kToggleFullscreen, {}};

// One sequence and all that it gives. The expected list does not say which event gave which
// action, only their order, and an empty list means that nothing may come out.
struct Case {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<KeyAction> expected;
};

// The actions as ReadKey would see them: a character's scan code is never read.
std::string Describe(const std::vector<KeyAction>& actions) {
  // Stays empty when there are no actions, so a case that expects nothing fails on any action at
  // all.
  std::string s;
  for (const KeyAction& a : actions) {
    // The character code is a number here, not a letter: 'a' gives "{97,0} ". The space after each
    // action keeps neighbours apart, so two lists read the same only if they have the same actions
    // in the same order.
    s += a.kind == KeyAction::Kind::kBreak ? "break "
         : a.kind == KeyAction::Kind::kToggleFullscreen
             ? "fullscreen "
             : "{" + std::to_string(a.key.ch) + "," +
                   std::to_string(a.key.ch == 0 ? a.key.scan : 0) + "} ";
  }
  return s;
}

// NumLock as a modifier state; the keypad cases add it where the lock is on.
constexpr Uint16 kNum = KMOD_NUM;

// The keypad cases are the ones that need the translator to wait. Keypad 6 without NumLock is the
// arrow 77 when no text follows, yet the character '6' when the text "6" does, so the press cannot
// be answered before the next event or the flush.
TEST(WindowKeys, EventSequencesBecomeThePcsKeystrokes) {
  // Two results worth tracing: Alt with keypad 6 and 5 makes 65, 'A', while 3, 0 and 1 make 301,
  // which wraps to 301 - 256 = 45. A waiting keypad press must also come out ahead of the next
  // key: keypad 4, then Esc, gives 75 before 27. F11 toggles once although its repeat is sent too,
  // even with the default handling of held keys.
  const std::vector<Case> cases = {
      // Characters come from the text event alone, by their code page 852 code.
      {"plain letter",
       {Down(SDL_SCANCODE_A, SDLK_a), Text("a"), Up(SDL_SCANCODE_A, SDLK_a)},
       {Char('a')}},
      {"shifted letter",
       {Down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
        Down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), Text("A")},
       {Char('A')}},
      {"digits choose in the menu",
       {Down(SDL_SCANCODE_1, SDLK_1), Text("1"), Down(SDL_SCANCODE_3, SDLK_3), Text("3")},
       {Char('1'), Char('3')}},
      {"Hungarian layout letters",
       {Down(SDL_SCANCODE_SEMICOLON, 0xE9), Text("é"), Down(SDL_SCANCODE_LEFTBRACKET, 0x151),
        Text("ő"), Down(SDL_SCANCODE_BACKSLASH, 0x171), Text("ű")},
       {Char(130), Char(139), Char(251)}},
      {"dead key composes in the text event",
       {Down(SDL_SCANCODE_EQUALS, SDLK_EQUALS), Down(SDL_SCANCODE_A, SDLK_a), Text("á")},
       {Char(160)}},
      {"text of several characters", {Text("ab")}, {Char('a'), Char('b')}},
      {"a character code page 852 lacks is dropped", {Text("€"), Text("x")}, {Char('x')}},
      {"malformed UTF-8 is dropped: an overlong '/', a surrogate",
       {Text("\xC0\xAF"), Text("\xED\xA0\x80x")},
       {Char('x')}},
      {"AltGr types its character",
       {Down(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT), Down(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT),
        Text("\\")},
       {Char('\\')}},
      {"AltGr reported as Ctrl with right Alt",
       {Down(SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL | KMOD_RALT), Text("@")},
       {Char('@')}},
      // Control keys.
      {"Enter, Backspace, Tab, Esc",
       {Down(SDL_SCANCODE_RETURN, SDLK_RETURN), Down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE),
        Down(SDL_SCANCODE_TAB, SDLK_TAB), Down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)},
       {Char(13), Char(8), Char(9), Char(27)}},
      {"keypad Enter", {Down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNum)}, {Char(13)}},
      // Keys without a character: 0 and the scan code.
      {"arrows",
       {Down(SDL_SCANCODE_UP, SDLK_UP), Down(SDL_SCANCODE_LEFT, SDLK_LEFT),
        Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT), Down(SDL_SCANCODE_DOWN, SDLK_DOWN)},
       {Ext(72), Ext(75), Ext(77), Ext(80)}},
      {"arrows with NumLock on are still arrows",
       {Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT, kNum)},
       {Ext(77)}},
      {"editing keys",
       {Down(SDL_SCANCODE_HOME, SDLK_HOME), Down(SDL_SCANCODE_END, SDLK_END),
        Down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP), Down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN),
        Down(SDL_SCANCODE_INSERT, SDLK_INSERT), Down(SDL_SCANCODE_DELETE, SDLK_DELETE)},
       {Ext(71), Ext(79), Ext(73), Ext(81), Ext(82), Ext(83)}},
      {"F1 to F10; F12 is no PC key",
       {Down(SDL_SCANCODE_F1, SDLK_F1), Down(SDL_SCANCODE_F5, SDLK_F5),
        Down(SDL_SCANCODE_F10, SDLK_F10), Down(SDL_SCANCODE_F12, SDLK_F12)},
       {Ext(59), Ext(63), Ext(68)}},
      {"function keys with Shift, Ctrl and Alt",
       {Down(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT), Down(SDL_SCANCODE_F1, SDLK_F1, KMOD_RCTRL),
        Down(SDL_SCANCODE_F10, SDLK_F10, KMOD_LALT), Down(SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT)},
       {Ext(84), Ext(94), Ext(113)}},
      {"gray keys with Shift are the keys alone",
       {Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LSHIFT),
        Down(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_RSHIFT)},
       {Ext(77), Ext(71)}},
      {"gray keys with Ctrl: Left, Right, Home, End, PgUp, PgDn; not Up, Down, Ins, Del",
       {Down(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL),
        Down(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL),
        Down(SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL), Down(SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_LCTRL),
        Down(SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LCTRL),
        Down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_LCTRL)},
       {Ext(115), Ext(116), Ext(118)}},
      {"gray keys with Alt are no PC keys",
       {Down(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT), Down(SDL_SCANCODE_END, SDLK_END, KMOD_LALT)},
       {}},
      {"Shift-Tab, Ctrl-Enter, Ctrl-Backspace, Ctrl-2",
       {Down(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT),
        Down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL),
        Down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_LCTRL),
        Down(SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL), Text("2")},
       {Ext(15), Char(10), Char(127), Ext(3)}},
      {"keypad with NumLock off: arrows and editing keys, no text",
       {Down(SDL_SCANCODE_KP_8, SDLK_KP_8), Down(SDL_SCANCODE_KP_4, SDLK_KP_4),
        Down(SDL_SCANCODE_KP_6, SDLK_KP_6), Down(SDL_SCANCODE_KP_2, SDLK_KP_2),
        Down(SDL_SCANCODE_KP_7, SDLK_KP_7), Down(SDL_SCANCODE_KP_3, SDLK_KP_3),
        Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD), Down(SDL_SCANCODE_KP_5, SDLK_KP_5)},
       {Ext(72), Ext(75), Ext(77), Ext(80), Ext(71), Ext(81), Ext(83)}},
      {"keypad with NumLock on: its digit once, from the text",
       {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, kNum), Text("8"), Up(SDL_SCANCODE_KP_8, SDLK_KP_8, kNum),
        Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNum), Text(",")},
       {Char('8'), Char(',')}},
      {"keypad: the desktop's text goes before SDL's idea of NumLock",
       {Down(SDL_SCANCODE_KP_6, SDLK_KP_6), Text("6"), Down(SDL_SCANCODE_KP_6, SDLK_KP_6, kNum),
        Text("6")},
       {Char('6'), Char('6')}},
      {"keypad with NumLock and no text is its digit",
       {Down(SDL_SCANCODE_KP_6, SDLK_KP_6, kNum)},
       {Char('6')}},
      {"keypad with Shift: a digit without NumLock, an arrow with it",
       {Down(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_LSHIFT),
        Down(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_LSHIFT | kNum)},
       {Char('6'), Ext(75)}},
      {"keypad with Ctrl, whatever NumLock",
       {Down(SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_LCTRL | kNum), Text("4"),
        Down(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_LCTRL)},
       {Ext(115), Ext(119)}},
      {"keypad 5 without NumLock is nothing", {Down(SDL_SCANCODE_KP_5, SDLK_KP_5)}, {}},
      {"Alt with keypad digits enters a character code when Alt is let go",
       {Down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
        Down(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_LALT),
        Down(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_LALT), Up(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_LALT),
        Up(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE), Down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
        Down(SDL_SCANCODE_KP_3, SDLK_KP_3, KMOD_LALT),
        Down(SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_LALT),
        Down(SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_LALT), Up(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE)},
       {Char('A'), Char(301 % 256)}},
      {"keypad arrow followed at once by another key keeps the order",
       {Down(SDL_SCANCODE_KP_4, SDLK_KP_4), Down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
        Down(SDL_SCANCODE_KP_2, SDLK_KP_2), Text("x")},
       {Ext(75), Char(27), Char('x')}},
      // Held keys repeat as the desktop repeats them.
      {"held arrow repeats",
       {Down(SDL_SCANCODE_LEFT, SDLK_LEFT), Repeat(SDL_SCANCODE_LEFT, SDLK_LEFT),
        Repeat(SDL_SCANCODE_LEFT, SDLK_LEFT)},
       {Ext(75), Ext(75), Ext(75)}},
      {"held letter repeats through its text",
       {Down(SDL_SCANCODE_X, SDLK_x), Text("x"), Repeat(SDL_SCANCODE_X, SDLK_x), Text("x")},
       {Char('x'), Char('x')}},
      // Ctrl and Alt.
      {"Ctrl-C is Ctrl-Break",
       {Down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL), Down(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)},
       {kBreak}},
      {"Ctrl with Pause is Ctrl-Break",
       {Down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL)},
       {kBreak}},
      {"Pause alone is nothing", {Down(SDL_SCANCODE_PAUSE, SDLK_PAUSE)}, {}},
      {"Ctrl with a letter is its control code, any text with it ignored",
       {Down(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), Text("a"),
        Down(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL)},
       {Char(1), Char(26)}},
      {"Alt with a letter or a digit is 0 and its scan code; its text is ignored",
       {Down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), Down(SDL_SCANCODE_X, SDLK_x, KMOD_LALT),
        Text("x"), Down(SDL_SCANCODE_1, SDLK_1, KMOD_LALT | KMOD_LSHIFT)},
       {Ext(45), Ext(120)}},
      {"Alt with a key the PC has no Alt code for is nothing",
       {Down(SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_LALT), Text(";")},
       {}},
      {"text after Ctrl is let go is typed",
       {Down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL),
        Up(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE), Down(SDL_SCANCODE_A, SDLK_a), Text("a")},
       {Char('a')}},
      // The window's own keys.
      {"F11 and Alt+Enter toggle fullscreen, once per press",
       {Down(SDL_SCANCODE_F11, SDLK_F11), Repeat(SDL_SCANCODE_F11, SDLK_F11),
        Down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
        Down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT)},
       {kFullscreen, kFullscreen, kFullscreen}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New for every case, so that a modifier, a half-entered Alt code or a waiting keypad press
    // cannot leak from one case into the next.
    KeyTranslator translator;
    std::vector<KeyAction> got;
    for (const SDL_Event& e : c.events) {
      std::vector<KeyAction> actions = translator.Translate(e);
      // One event may give no action, one or several: the text "ab" gives two. Appending keeps
      // them in the order the events came.
      got.insert(got.end(), actions.begin(), actions.end());
    }
    // Without this a keypad press at the end of a sequence would be lost: keypad 6 with NumLock
    // and no text after it has no later event to settle it.
    std::vector<KeyAction> rest = translator.Flush();  // the host flushes after each batch
    got.insert(got.end(), rest.begin(), rest.end());
    // Compared as text, so a failure shows both lists in full, and an expectation that fails lets
    // the remaining cases run.
    EXPECT_EQ(Describe(got), Describe(c.expected));
  }
}

TEST(WindowKeys, HeldKeysCountOncePerPressWhenAskedTo) {
  // The desktop's repeats of arrows, letters (their text following) and keypad keys: the
  // default takes each, HeldKeys::kOnce the press alone, and a new press counts again.
  struct Held {
    const char* name;
    std::vector<SDL_Event> events;
    // What the same events give under HeldKeys::kRepeat and under HeldKeys::kOnce.
    std::vector<KeyAction> repeat, once;
  };
  // In the arrow case two presses and two repeats make four actions, or two when held keys count
  // once. With letters the text after a repeat must go as well, though the text event itself does
  // not say that it is one. In the Alt case the repeated 5 is a further digit: 6, 5, 5 make 655,
  // which wraps to 143, while without the repeat 65 is 'A'.
  const std::vector<Held> cases = {
      {"arrow held, let go and pressed again",
       {Down(SDL_SCANCODE_LEFT, SDLK_LEFT), Repeat(SDL_SCANCODE_LEFT, SDLK_LEFT),
        Repeat(SDL_SCANCODE_LEFT, SDLK_LEFT), Up(SDL_SCANCODE_LEFT, SDLK_LEFT),
        Down(SDL_SCANCODE_LEFT, SDLK_LEFT)},
       {Ext(75), Ext(75), Ext(75), Ext(75)},
       {Ext(75), Ext(75)}},
      {"letter held, its text with each repeat, then another key",
       {Down(SDL_SCANCODE_X, SDLK_x), Text("x"), Repeat(SDL_SCANCODE_X, SDLK_x), Text("x"),
        Repeat(SDL_SCANCODE_X, SDLK_x), Text("x"), Down(SDL_SCANCODE_UP, SDLK_UP)},
       {Char('x'), Char('x'), Char('x'), Ext(72)},
       {Char('x'), Ext(72)}},
      {"keypad digit with NumLock held",
       {Down(SDL_SCANCODE_KP_4, SDLK_KP_4, kNum), Text("4"),
        Repeat(SDL_SCANCODE_KP_4, SDLK_KP_4, kNum), Text("4"),
        Repeat(SDL_SCANCODE_KP_4, SDLK_KP_4, kNum)},
       {Char('4'), Char('4'), Char('4')},
       {Char('4')}},
      {"Alt with the last keypad digit held: the code still comes when Alt is let go",
       {Down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
        Down(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_LALT),
        Down(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_LALT),
        Repeat(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_LALT),
        Up(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_LALT), Up(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_NONE)},
       {Char(655 % 256)},
       {Char('A')}},
  };
  for (const Held& c : cases) {
    for (HeldKeys held : {HeldKeys::kRepeat, HeldKeys::kOnce}) {
      // Both runs share the case's name, so the mode is added to tell which of them failed.
      SCOPED_TRACE(std::string(c.name) + (held == HeldKeys::kOnce ? ", once" : ", repeat"));
      // The mode is fixed at construction, hence a separate translator for each run, which also
      // starts with no key held.
      KeyTranslator translator(held);
      std::vector<KeyAction> got;
      for (const SDL_Event& e : c.events) {
        std::vector<KeyAction> actions = translator.Translate(e);
        got.insert(got.end(), actions.begin(), actions.end());
      }
      // Needed here for the last keypad repeat, which has no text after it and under kRepeat must
      // still give the third '4'.
      std::vector<KeyAction> rest = translator.Flush();
      got.insert(got.end(), rest.begin(), rest.end());
      EXPECT_EQ(Describe(got), Describe(held == HeldKeys::kOnce ? c.once : c.repeat));
    }
  }
}

// Both events go to one translator, and neither may give an action at once.
TEST(WindowKeys, EventsThatAreNoKeysMeanNothing) {
  KeyTranslator translator;
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  // Text still being composed by an input method, not yet typed. Only the finished text, arriving
  // as SDL_TEXTINPUT, counts as keys.
  SDL_Event editing{};
  editing.type = SDL_TEXTEDITING;
  // A letter that does have a code, 130, when it comes as typed text, so the empty result below is
  // owed to the kind of event and not to a character that would be dropped anyway.
  std::snprintf(editing.edit.text, sizeof editing.edit.text, "%s", "é");
  EXPECT_TRUE(translator.Translate(motion).empty());
  EXPECT_TRUE(translator.Translate(editing).empty());
}

}  // namespace
}  // namespace pc::window

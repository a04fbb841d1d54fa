// Settings: reading and writing the five keys, and the place a saved window opens at.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shell_fixture.h"
#include "tests/framework/profile_access.h"

namespace {

using shelltest::clearProfile;
using shelltest::profileText;

class SettingsTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. QCoreApplication takes argc by reference and keeps
  // using argv, so both must live as long as the application does; that is why all four are
  // static.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "settings_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
  // Each test starts with an empty profile, so a key it doesn't write is absent whatever ran
  // before.
  void SetUp() override { clearProfile(); }
};

// The values each key gets from the profile as it stands now.
ClockSettings readNow() {
  // Seven is the fallback for each key and no test here stores it, so reading 7 means the key was
  // taken as absent.
  return readSettings(platform::LoadedProfile(), {7, 7, 7, 7, 7});
}

TEST_F(SettingsTest, SavedValuesReadBack) {
  struct Case {
    const char* name;
    std::int16_t value;
    const char* text;  // as it stands in the file
  };
  // The last two are the ends of the 16-bit range, which must survive the trip through text.
  const Case cases[] = {
      {"zero", 0, "X=0"},
      {"ordinary", 412, "X=412"},
      {"partly off the left", -20, "X=-20"},
      {"largest", 32767, "X=32767"},
      {"smallest", -32768, "X=-32768"},
  };
  for (const Case& c : cases) {
    // The profile isn't cleared between cases, so each save also has to replace the X left by the
    // one before.
    ASSERT_TRUE(saveSettings({c.value, 2, 3, 4, 1}).ok) << c.name;
    EXPECT_EQ(readNow().x, c.value) << c.name;
    // A substring search alone would accept X=4120 for X=412; the value read back above rules that
    // out.
    EXPECT_NE(profileText().find(c.text), std::string::npos) << c.name << ": want " << c.text << " in\n"
                                                             << profileText();
  }
  // The next check compares the whole file, so nothing may be left over from the cases.
  clearProfile();
  ASSERT_TRUE(saveSettings({-20, 5, 648, 353, 0}).ok);
  EXPECT_EQ(profileText(), "[UmbrixWin]\nX=-20\nY=5\nW=648\nH=353\nShowTime=0\n") << "the format kept";
  const ClockSettings got = readNow();
  EXPECT_TRUE(got.x == -20 && got.y == 5 && got.w == 648 && got.h == 353 && got.showTime == 0);
}

// What a hand-edited or damaged profile gives: anything but a 16-bit decimal integer is absent.
TEST_F(SettingsTest, MalformedValuesReadAsAbsent) {
  struct Case {
    const char* name;
    const char* stored;
    std::int16_t want;
  };
  // The out-of-range rows catch a reader that merely cuts to 16 bits: 99999 would become -31073
  // and -32769 would become 32767. "12px" and "1.5" catch one that stops at the first odd
  // character and returns 12 or 1.
  const Case cases[] = {
      {"letters", "abc", 7},
      {"above 16 bits", "99999", 7},
      {"far above", "100000", 7},
      {"below 16 bits", "-32769", 7},
      {"trailing text", "12px", 7},
      {"fraction", "1.5", 7},
      {"empty", "", 7},
      {"negative", "-20", -20},
      {"plain", "640", 640},
  };
  for (const Case& c : cases) {
    // Written as raw text, because saveSettings takes numbers and could not store most of these.
    ASSERT_TRUE(profiletest::WriteProfileString(kProfileSection, "W", c.stored));
    EXPECT_EQ(readNow().w, c.want) << c.name << ": stored \"" << c.stored << "\"";
  }
  EXPECT_EQ(readNow().h, 7) << "absent key";
}

TEST_F(SettingsTest, SavingKeepsOtherSectionsAndKeys) {
  ASSERT_TRUE(profiletest::WriteProfileString("Other program", "Colour", "12"));
  ASSERT_TRUE(profiletest::WriteProfileString(kProfileSection, "Extra", "5"));
  // Saved after the foreign entries exist, so a save that rewrote the file or its section from
  // scratch would lose them.
  ASSERT_TRUE(saveSettings({300, -4, 648, 353, 1}).ok);
  EXPECT_EQ(profiletest::GetProfileInt("Other program", "Colour", 0), 12);
  EXPECT_EQ(profiletest::GetProfileInt(kProfileSection, "Extra", 0), 5);
  EXPECT_EQ(readNow().x, 300);
  EXPECT_EQ(readNow().y, -4);
}

TEST(ReachablePlaceTest, KeepsOnlyPlacesThatCanBeSeenAndGrabbedAndSizesThatFit) {
  // The first screen has a 40-pixel panel at the bottom; the second none.
  const platform::Screen one[] = {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}};
  const platform::Screen two[] = {one[0], {{1280, 0, 2560, 1024}, {1280, 0, 2560, 1024}}};
  // A monitor alone at the right of a closed laptop's place: the desktop's top left, and the
  // default place with it, on no screen. A small one there too, too narrow for the offset.
  const platform::Screen right[] = {{{1280, 0, 3200, 1080}, {1280, 24, 3200, 1080}}};
  const platform::Screen small[] = {{{1280, 0, 1340, 50}, {1280, 0, 1340, 50}}};
  // A large monitor with a panel, a small one at its right.
  const platform::Screen mixed[] = {{{0, 0, 2560, 1440}, {0, 0, 2560, 1400}},
                                    {{2560, 0, 3926, 768}, {2560, 0, 3926, 768}}};
  // The default position counts from a screen's usable top left when it lies on no screen: on the
  // right-hand monitor, 1280 + 100 and 24 + 100 give (1380, 124).
  const WindowPlace defaults = {100, 100, 648, 353};
  // These serve both as the smallest size accepted and as the least part that must show. At x =
  // 1264 on a 1280-wide screen 16 pixels show and the place stays; at 1270 only 10 do and the
  // default is used.
  constexpr int kMinW = 16, kMinH = 16;
  struct Case {
    const char* name;
    std::span<const platform::Screen> screens;
    WindowPlace saved, want;
  };
  // Size and position are judged separately: a bad width or height brings back both default sizes
  // but keeps the position. Oversized windows are cut to the usable area before the position is
  // tested: from x = -30000, a width of 32767 reaches 2767, but once cut to 1280 it ends at
  // -28720, off screen, so the default position is used. With no screens given, the saved place is
  // returned unchanged.
  const Case cases[] = {
      {"on screen", one, {200, 150, 700, 400}, {200, 150, 700, 400}},
      {"partly off the left and top", one, {-20, -30, 648, 353}, {-20, -30, 648, 353}},
      {"mostly off the right, a grip left", one, {1264, 10, 648, 353}, {1264, 10, 648, 353}},
      {"off the right but a sliver", one, {1270, 10, 648, 353}, {100, 100, 648, 353}},
      {"far off the right", one, {30000, 100, 648, 353}, {100, 100, 648, 353}},
      {"off the bottom", one, {100, 1020, 648, 353}, {100, 100, 648, 353}},
      {"off the top", one, {100, -353, 648, 353}, {100, 100, 648, 353}},
      {"on the second screen", two, {1500, 100, 648, 353}, {1500, 100, 648, 353}},
      {"beyond the second screen", two, {2600, 100, 648, 353}, {100, 100, 648, 353}},
      {"too narrow", one, {200, 150, 15, 400}, {200, 150, 648, 353}},
      {"too low", one, {200, 150, 700, 3}, {200, 150, 648, 353}},
      {"negative size", one, {200, 150, -700, 400}, {200, 150, 648, 353}},
      {"just large enough", one, {200, 150, 16, 16}, {200, 150, 16, 16}},
      {"screens unknown", {}, {30000, 30000, 648, 353}, {30000, 30000, 648, 353}},
      {"larger than the screen", one, {100, 100, 32767, 32767}, {100, 100, 1280, 984}},
      {"taller than the panel leaves", one, {100, 10, 648, 1000}, {100, 10, 648, 984}},
      {"larger, on the second screen", two, {1500, 100, 5000, 5000}, {1500, 100, 1280, 1024}},
      {"cut to the screen it overlaps most, not the other",
       mixed,
       {1000, 100, 2000, 1420},
       {1000, 100, 2000, 1400}},
      {"reaching a screen from far off only when huge",
       one,
       {-30000, 100, 32767, 353},
       {100, 100, 1280, 353}},
      {"huge and off every screen", one, {30000, 30000, 32767, 32767}, {100, 100, 1280, 984}},
      {"on the laptop gone, the default on no screen", right, {200, 400, 648, 353}, {1380, 124, 648, 353}},
      {"on the monitor", right, {1500, 100, 648, 353}, {1500, 100, 648, 353}},
      {"the default offset beyond a small screen", small, {0, 0, 648, 353}, {1280, 0, 60, 50}},
  };
  for (const Case& c : cases) {
    const WindowPlace got = reachablePlace(c.saved, defaults, c.screens, kMinW, kMinH);
    EXPECT_TRUE(got.x == c.want.x && got.y == c.want.y && got.w == c.want.w && got.h == c.want.h)
        << c.name << ": want (" << c.want.x << ", " << c.want.y << ", " << c.want.w << " x " << c.want.h
        << "), got (" << got.x << ", " << got.y << ", " << got.w << " x " << got.h << ")";
  }
}

}  // namespace

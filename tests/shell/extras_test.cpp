// The extras: off by default, switched on by options or from the extras menu (middle button,
// Shift with the left one), kept in [Extras] only; the classic menu and keys stay as they are.
#include "shell/extras.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "framework/window_p.h"
#include "places/place.h"
#include "resources/resources.h"
#include "shell/commandline.h"
#include "shell/settings.h"
#include "shell/umbrixwindow.h"
#include "shell_app.h"
#include "shell_fixture.h"

// Checks the optional features at three levels: pure functions that turn profile text into an
// Extras value and back into keys to save, the command line parser, and a real window driven by
// dispatched messages. The window tests replace the popup menu with a hook that records the items
// and gives a prepared answer, so a test sets the answer first, sends a mouse press, then looks at
// the window, the recorded menu or the profile on disk. Profile, menu answer and fake clock are
// shared by the whole process. The probe gives a test write access to the window's raster
// operation.
struct TUmbrixWindowProbe {
  static platform::RasterOp& ropCode(TUmbrixWindow& w) { return w.ropCode; }
};

namespace {

using platform::Message;
using shelltest::clearProfile;
using shelltest::profileText;

// The stream is a temporary, so it is flushed and closed at the end of the statement, and a window
// created on the next line reads the whole text. What the profile held before is replaced.
void writeProfile(const std::string& text) {
  std::ofstream(platform::ProfilePath()) << text;
}

// saved holds each of want, and is empty exactly when want is.
void expectSaved(const std::vector<std::pair<std::string, std::string>>& saved,
                 const std::vector<std::pair<std::string, std::string>>& want, const char* name) {
  // Without this comparison an empty want would pass whatever was saved, since the loop below
  // would have nothing to look for. Pairs beyond those in want are not noticed here, so callers
  // check unwanted keys themselves.
  EXPECT_EQ(saved.empty(), want.empty()) << name;
  for (const auto& kv : want)
    EXPECT_NE(std::find(saved.begin(), saved.end(), kv), saved.end())
        << name << ": " << kv.first << "=" << kv.second;
}

// The keys a Save writes, as "Key=value" joined by spaces, in the table's order.
std::string joined(const std::vector<std::pair<std::string, std::string>>& keys) {
  // The space goes in only when out already holds a pair, so there is none at either end and an
  // empty list gives "". The cases rely on that to mean that nothing is saved.
  std::string out;
  for (const auto& [key, value] : keys) out += (out.empty() ? "" : " ") + key + "=" + value;
  return out;
}

// Saving is all or nothing for the switches: one that is on, or one key already in [Extras],
// brings out the whole row of eight, and otherwise the list is empty. So OnTop=yes reads as off
// but still counts as kept, and the row is written with OnTop=0.
TEST(ExtrasKeys, ReadAndSavedOnlyWhenOnOrAlreadyKept) {
  const struct {
    const char* name;
    const char* profile;
    bool option;  // --on-top
    bool wantOnTop, wantTwilight;
    const char* wantSaved;
  } cases[] = {
      {"nothing anywhere", "[UmbrixWin]\nX=1\n", false, false, false, ""},
      {"switched on by the option", "", true, true, false,
       "Twilight=0 Sun=0 Moon=0 OnTop=1 Path=0 CityClocks=0 HoverTip=0 Crisp=0"},
      {"kept on", "[Extras]\nOnTop=1\n", false, true, false,
       "Twilight=0 Sun=0 Moon=0 OnTop=1 Path=0 CityClocks=0 HoverTip=0 Crisp=0"},
      {"kept off is written off again", "[Extras]\nOnTop=0\n", false, false, false,
       "Twilight=0 Sun=0 Moon=0 OnTop=0 Path=0 CityClocks=0 HoverTip=0 Crisp=0"},
      {"the option wins over a kept off", "[Extras]\nOnTop=0\n", true, true, false,
       "Twilight=0 Sun=0 Moon=0 OnTop=1 Path=0 CityClocks=0 HoverTip=0 Crisp=0"},
      {"a value that is not 0 or 1 is ignored", "[Extras]\nOnTop=yes\n", false, false, false,
       "Twilight=0 Sun=0 Moon=0 OnTop=0 Path=0 CityClocks=0 HoverTip=0 Crisp=0"},
      {"a key of another section is not ours", "[UmbrixWin]\nOnTop=1\n", false, false, false, ""},
      {"each key is read on its own", "[Extras]\nTwilight=1\nMoon=0\n", false, false, true,
       "Twilight=1 Sun=0 Moon=0 OnTop=0 Path=0 CityClocks=0 HoverTip=0 Crisp=0"},
  };
  for (const auto& c : cases) {
    const userfiles::IniText profile(c.profile);
    Extras e = readExtras(profile, {});
    // The option is merged by hand as an "or": it can switch a kept 0 on, but its absence cannot
    // switch a kept 1 off.
    e.onTop = e.onTop || c.option;
    EXPECT_EQ(e.onTop, c.wantOnTop) << c.name;
    EXPECT_EQ(e.twilight, c.wantTwilight) << c.name;
    EXPECT_FALSE(e.sun || e.moon) << c.name;
    EXPECT_EQ(joined(extrasToSave(e, profile)), c.wantSaved) << c.name;
  }
}

// The texts (home, DX, cities) beside the switches: read, replaced by options, saved when given
// or kept, and never written into a profile that holds no extra.
TEST(ExtrasKeys, TextsAreReadMergedAndSavedWhenGivenOrKept) {
  // wantSaved lists pairs that must be among those saved and wantNotSaved lists keys that must be
  // missing. A cleared text differs from one never given: "Home=" in the profile is saved again as
  // an empty Home, while DX, which that profile lacks, stays out.
  const struct {
    const char* name;
    const char* profile;
    const char* optionHome;    // --home, "" when not given
    const char* optionCities;  // --cities, which switches the city clocks on too
    std::string wantHome;
    bool wantCityClocks;
    std::vector<std::pair<std::string, std::string>> wantSaved;  // among what is saved
    std::vector<std::string> wantNotSaved;
  } cases[] = {
      {"nothing", "", "", "", "", false, {}, {"Home", "DX", "Cities"}},
      {"home from the profile",
       "[Extras]\nHome=Tokyo\n",
       "",
       "",
       "Tokyo",
       false,
       {{"Home", "Tokyo"}},
       {"DX"}},
      {"the option replaces it",
       "[Extras]\nHome=Tokyo\n",
       "Berlin",
       "",
       "Berlin",
       false,
       {{"Home", "Berlin"}},
       {}},
      {"a cleared text is kept cleared",
       "[Extras]\nHome=\nOnTop=0\n",
       "",
       "",
       "",
       false,
       {{"Home", ""}},
       {"DX"}},
      {"cities with their switch",
       "",
       "",
       "Tokyo,Paris,FR",
       "",
       true,
       {{"CityClocks", "1"}, {"Cities", "Tokyo,Paris,FR"}},
       {"Home"}},
  };
  for (const auto& c : cases) {
    const userfiles::IniText profile(c.profile);
    Extras options;
    options.home = c.optionHome;
    options.cities = c.optionCities;
    // No command line is parsed here, so the test itself sets the switch that goes with a given
    // city list.
    options.cityClocks = !options.cities.empty();
    // The profile's values come first and the options second, and the order decides who wins:
    // Tokyo from the profile with Berlin from the option gives Berlin, while an empty option
    // leaves Tokyo standing.
    const Extras e = mergeExtras(readExtras(profile, {}), options);
    EXPECT_EQ(e.home, c.wantHome) << c.name;
    EXPECT_EQ(e.cityClocks, c.wantCityClocks) << c.name;
    const auto saved = extrasToSave(e, profile);
    expectSaved(saved, c.wantSaved, c.name);
    // The search is by key alone, so a key saved with an empty value fails too.
    for (const std::string& key : c.wantNotSaved)
      EXPECT_FALSE(std::any_of(saved.begin(), saved.end(), [&](const auto& kv) { return kv.first == key; }))
          << c.name << ": " << key;
  }
}

// Parses one option at a time and then goes through the whole table, so an option that sets a
// second switch as well, or the wrong one, is caught.
TEST(ExtrasOptions, EachSwitchIsAnOptionOfTheClock) {
  char prog[] = "umbrixwin";
  for (const ExtraSwitch& s : extraSwitches()) {
    std::string option = std::string("--") + s.option;
    // The parser gets pointers into option, which therefore has to outlive the call. The count
    // passed is 2, which leaves out the closing null.
    char* argv[] = {prog, option.data(), nullptr};
    const shell::CommandLine line = shell::parseCommandLine(2, argv);
    EXPECT_FALSE(line.exitNow.has_value()) << option;
    // The expected value is true just for the switch under test. Entries are told apart by
    // address, which relies on extraSwitches() handing out the same objects at both calls.
    for (const ExtraSwitch& other : extraSwitches())
      EXPECT_EQ(line.options.extras.*other.field, &other == &s) << option << " sets " << other.key;
  }
  char* plain[] = {prog, nullptr};
  // With no option given no extra may be on, which keeps the loop above from passing on switches
  // that start out set.
  EXPECT_FALSE(anyExtraOn(shell::parseCommandLine(1, plain).options.extras));
}

TEST(ExtrasOptions, PlacesAreCheckedOnTheCommandLine) {
  // An empty wantExit means the clock goes on to start; a number is the status to exit with. An
  // unknown city, an empty value and an empty entry between two commas all give 2.
  const struct {
    std::vector<std::string> args;
    std::optional<int> wantExit;
  } cases[] = {
      {{"--home", "Berlin", "--dx", "-33.9,151.2", "--path", "--cities", "Tokyo,Paris,FR"}, std::nullopt},
      {{"--home", "Qwzxy"}, 2},
      {{"--dx", ""}, 2},
      {{"--cities", "Tokyo,,London"}, 2},
  };
  for (const auto& c : cases) {
    // The list of words is completed before any pointer into it is taken: a later push_back could
    // move the strings and leave argv pointing at freed memory.
    std::vector<std::string> words = {"umbrixwin"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const shell::CommandLine line = shell::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    // The failure label is the first option's value, so a row needs at least two arguments.
    EXPECT_EQ(line.exitNow, c.wantExit) << c.args[1];
    // Rows that end the program stop here. The checks below spell out the values of the single
    // good row, so another good row with different places would need expectations of its own.
    if (line.exitNow) continue;
    EXPECT_EQ(line.options.extras.home, "Berlin");
    EXPECT_EQ(line.options.extras.dx, "-33.9,151.2");
    EXPECT_TRUE(line.options.extras.greatCircle);
    EXPECT_TRUE(line.options.extras.cityClocks) << "--cities switches the city clocks on";
    EXPECT_EQ(line.options.extras.cities, "Tokyo,Paris,FR");
  }
}

// A text given with line breaks (a list read from a file, "$(cat cities)") is good for the
// parser, which takes them for spaces; Save writes it, and it reads back as the same places.
TEST(ExtrasOptions, TextsWithLineBreaksAreSavedAndReadBack) {
  // The breaks sit at the end of a value, after commas and inside a name. Written to the profile
  // as they are, they would split one value over several lines, and the rest would be lost on
  // reading.
  char prog[] = "umbrixwin", home[] = "--home", homeValue[] = "Tokyo\r\n", cities[] = "--cities",
       citiesValue[] = "Paris,\nNew\nYork City,\nLondon\n";
  char* argv[] = {prog, home, homeValue, cities, citiesValue, nullptr};
  const shell::CommandLine line = shell::parseCommandLine(5, argv);
  ASSERT_FALSE(line.exitNow.has_value());
  clearProfile();
  // The second argument of extrasToSave is an empty profile, so nothing counts as kept and the
  // texts are saved because the options gave them.
  const platform::ProfileWriteResult result =
      saveSettings({1, 2, 3, 4, 1}, extrasToSave(line.options.extras, userfiles::IniText()));
  ASSERT_TRUE(result.ok) << result.reason;
  const Extras back = readExtras(userfiles::IniText(profileText()), {});
  const places::PlaceParse homeBack = places::parsePlace(QString::fromStdString(back.home));
  ASSERT_TRUE(homeBack.place.has_value()) << back.home;
  EXPECT_EQ(homeBack.place->city->name.toStdString(), "Tokyo");
  const places::CityListParse citiesBack = places::parseCityList(QString::fromStdString(back.cities));
  // Splitting is at the commas, so the list is Paris, New York City and London. The middle one had
  // a line break inside its name, which is why it is the one checked by name.
  ASSERT_EQ(citiesBack.cities.size(), 3u) << back.cities << ": " << citiesBack.error.toStdString();
  EXPECT_EQ(citiesBack.cities[1].name.toStdString(), "New York City");
}

// Every menu command has a number of its own: a switch sharing one with another command would
// do that command instead.
TEST(ExtrasMenu, CommandNumbersAreDistinct) {
  // The switches are added from their table, but the other commands are listed by hand, so a new
  // command outside the table has to be added here to be covered.
  std::vector<std::uint16_t> all = {CM_ABOUT, CM_SHOWTIME, CM_SAVE, CM_EXIT, CM_SETHOME, CM_SETDX};
  for (const ExtraSwitch& s : extraSwitches()) all.push_back(s.command);
  // adjacent_find sees only neighbours, so equal numbers have to be brought together by sorting
  // first.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// Fixture for tests with a real window. Opening a popup menu calls recordMenu, which notes the
// items and returns answer() as the command chosen; 0 changes nothing. The notes and the answer
// are static because recordMenu is a static member with no fixture object to reach, so SetUp has
// to reset them or one test's menus would show up in the next.
class ExtrasWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    clearProfile();
    platform::testhooks::menuChoice = &recordMenu;
    menus().clear();
    answer() = 0;
  }
  // Runs after the test body, when its window is already destroyed. The hook is taken out so that
  // later tests do not get it, and pending Qt events are worked off before the next test starts.
  void TearDown() override {
    platform::testhooks::menuChoice = nullptr;
    QApplication::processEvents();
  }
  static std::vector<std::vector<platform::PopupMenu::Item>>& menus() {
    static std::vector<std::vector<platform::PopupMenu::Item>> m;
    return m;
  }
  static std::uint16_t& answer() {
    static std::uint16_t a = 0;
    return a;
  }
  // The items are stored in the test's own list, so they can be examined after the dispatch that
  // opened the menu has returned.
  static std::uint16_t recordMenu(const platform::PopupMenu& menu, platform::Point) {
    menus().push_back(menu.items());
    return answer();
  }
  // Sends a mouse message at client (50, 40), which lies on the map; wParam carries the key flags,
  // such as MK_SHIFT. Tests that need another point build their Message themselves.
  static void send(TUmbrixWindow& w, std::uint32_t message, std::uint16_t wParam = 0) {
    Message m{message, wParam, platform::makeLParam(50, 40)};
    w.Dispatch(m);
  }
};

TEST_F(ExtrasWindow, MiddleAndShiftLeftOpenTheExtrasMenuPlainLeftTheClassicOne) {
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  send(w, platform::WM_LBUTTONDOWN);
  send(w, platform::WM_MBUTTONDOWN);
  send(w, platform::WM_LBUTTONDOWN, static_cast<std::uint16_t>(platform::MK_SHIFT));
  // An assertion rather than an expectation, because the lines below index the recorded menus.
  ASSERT_EQ(menus().size(), 3u);
  ASSERT_EQ(menus()[0].size(), 4u) << "the classic menu keeps its four items";
  EXPECT_FALSE(menus()[0][0].checkable);
  const std::vector<std::string> texts = {
      "Twilight",          "Sun",         "Moon",          "Always on Top",
      "Great Circle Path", "City Clocks", "Place Tooltip", "Crisp Map"};
  for (const auto& extras : {menus()[1], menus()[2]}) {
    // The two extra items are there because the press was on the map; over the band they are
    // missing, as OverTheBandTheMenuHasNoSetHere checks.
    ASSERT_EQ(extras.size(), texts.size() + 2) << "the switches, then Set Home Here and Set DX Here";
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(extras[i].text, texts[i]);
      EXPECT_TRUE(extras[i].checkable) << texts[i];
      EXPECT_FALSE(extras[i].checked) << texts[i];
    }
  }
}

TEST_F(ExtrasWindow, ChoosingAnItemSwitchesItAndSaveKeepsItInItsOwnSection) {
  writeProfile("; mine\n[UmbrixWin]\nX=120\n");
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  // The switch is looked up by its key, so reordering the table does not break the test. If the
  // key is gone the loop ends at size() and the assertion stops the test before it indexes past
  // the end. The same index serves for the menu, whose items follow the table's order.
  std::size_t onTop = 0;
  while (onTop < extraSwitches().size() && std::string(extraSwitches()[onTop].key) != "OnTop") ++onTop;
  ASSERT_LT(onTop, extraSwitches().size());
  EXPECT_FALSE(w.impl()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  answer() = extraSwitches()[onTop].command;
  send(w, platform::WM_MBUTTONDOWN);
  EXPECT_TRUE(w.extras().onTop);
  EXPECT_TRUE(w.impl()->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the window asks to stay on top";
  // The second opening chooses nothing; it is there just to record the menu again, now with the
  // item ticked.
  answer() = 0;
  send(w, platform::WM_MBUTTONDOWN);
  EXPECT_TRUE(menus().back()[onTop].checked) << "the item shows its state";

  Message save{platform::WM_COMMAND, CM_SAVE, 0};
  w.Dispatch(save);
  const std::string text = profileText();
  // rfind with position 0 matches at the start of the text or not at all, so this says that the
  // file still begins with the user's own comment line and section.
  EXPECT_EQ(text.rfind("; mine\n[UmbrixWin]\nX=120\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n[Extras]\nTwilight=0\nSun=0\nMoon=0\nOnTop=1\n"), std::string::npos) << text;
  // Everything before the [Extras] heading, to show that the switch did not also land in the
  // classic section.
  const std::string classic = text.substr(0, text.find("[Extras]"));
  EXPECT_EQ(classic.find("OnTop"), std::string::npos) << text;
}

// Always on Top from the command line (or the profile) holds from the start.
TEST_F(ExtrasWindow, AlwaysOnTopGivenAtTheStartHoldsAtOnce) {
  Extras on;
  on.onTop = true;
  TUmbrixWindow w("UmbrixWin", on);
  ASSERT_TRUE(w.Create());
  // Checked straight after Create, with no menu used and the profile empty, so the flag can come
  // only from the extras given to the constructor.
  EXPECT_TRUE(w.impl()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(ExtrasWindow, SaveWithEveryExtraOffWritesNoExtrasSection) {
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  Message save{platform::WM_COMMAND, CM_SAVE, 0};
  w.Dispatch(save);
  // Shows that the Save did write the profile; otherwise the missing section below could just mean
  // an empty file.
  EXPECT_NE(profileText().find("ShowTime="), std::string::npos);
  EXPECT_EQ(profileText().find("Extras"), std::string::npos) << profileText();
}

}  // namespace

namespace {

// Pixels of the window's client area as last painted.
QImage clientPixels(TUmbrixWindow& w) {
  // The pixels are copied before the surface is given back, so the picture stays as it was while
  // the window goes on painting. A surface without a target gives a null image.
  std::unique_ptr<platform::Surface> dc = w.GetDC();
  QImage copy = dc->target() != nullptr ? dc->target()->copy() : QImage();
  w.ReleaseDC(std::move(dc));
  return copy;
}

}  // namespace

TEST_F(ExtrasWindow, SetHomeAndDxHereAreSavedAsCoordinatesAndDrawn) {
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  QImage before = clientPixels(w);
  // The menu opens at client (50, 40): 67.22 N, 151.59 W on the 640 x 320 map.
  answer() = CM_SETHOME;
  send(w, platform::WM_MBUTTONDOWN);
  ASSERT_EQ(menus().back().size(), extraSwitches().size() + 2);
  EXPECT_EQ(menus().back()[extraSwitches().size()].text, "Set Home Here");
  // A map pixel spans 360 / 640 = 0.5625 degrees and its centre counts: 50.5 * 0.5625 - 180 =
  // -151.59 and 90 - 40.5 * 0.5625 = 67.22. The saved text has no space after the comma, while the
  // name shown below has one.
  EXPECT_EQ(w.extras().home, "67.22,-151.59");
  ASSERT_TRUE(w.placesScene().home.has_value());
  EXPECT_EQ(w.placesScene().home->name.toStdString(), "67.22, -151.59");
  EXPECT_NE(clientPixels(w), before) << "the home marker is drawn at once";

  Message save{platform::WM_COMMAND, CM_SAVE, 0};
  w.Dispatch(save);
  EXPECT_EQ(readExtras(userfiles::IniText(profileText()), {}).home, "67.22,-151.59") << profileText();
  EXPECT_EQ(profileText().find("DX="), std::string::npos) << "DX was never given";

  // Set DX Here at client (400, 200): 22.78 S, 45.28 E; home stays where it was.
  before = clientPixels(w);
  // The picture to compare with was taken again just above, with the home marker already in it, so
  // a difference now comes from the DX step.
  answer() = CM_SETDX;
  Message dxMenu{platform::WM_MBUTTONDOWN, 0, platform::makeLParam(400, 200)};
  w.Dispatch(dxMenu);
  EXPECT_EQ(menus().back()[extraSwitches().size() + 1].text, "Set DX Here");
  EXPECT_EQ(w.extras().dx, "-22.78,45.28");
  EXPECT_EQ(w.extras().home, "67.22,-151.59");
  ASSERT_TRUE(w.placesScene().dx.has_value());
  EXPECT_EQ(w.placesScene().dx->name.toStdString(), "-22.78, 45.28");
  EXPECT_NE(clientPixels(w), before) << "the DX marker is drawn at once";
  w.Dispatch(save);
  const Extras saved = readExtras(userfiles::IniText(profileText()), {});
  EXPECT_EQ(saved.dx, "-22.78,45.28") << profileText();
  EXPECT_EQ(saved.home, "67.22,-151.59") << profileText();
}

TEST_F(ExtrasWindow, OverTheBandTheMenuHasNoSetHere) {
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  // The map covers rows 0 to 319, so y = 330 is over the band, where a point has no latitude or
  // longitude to offer.
  Message m{platform::WM_MBUTTONDOWN, 0, platform::makeLParam(50, 330)};
  w.Dispatch(m);
  // back() on an empty vector is undefined, so the test has to stop here if no menu was opened.
  ASSERT_FALSE(menus().empty());
  EXPECT_EQ(menus().back().size(), extraSwitches().size());
}

// A hand-edited list may hold double quotes, which no Save writes: kept as it stands, it does
// not stop the Save of the rest.
TEST_F(ExtrasWindow, SavedPlacesThatNoLongerResolveAreLeftOutAndKept) {
  writeProfile("[Extras]\nHome=Qwzxy Town\nDX=Tokyo\nCityClocks=1\nCities=London,\"Qwzxy\"\n");
  // Capturing has to start before the window is constructed, since the messages about unresolved
  // places are written while it is being set up.
  testing::internal::CaptureStderr();
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Home=Qwzxy Town left out: no city named \"Qwzxy Town\""), std::string::npos) << err;
  EXPECT_NE(err.find("Cities=London,\"Qwzxy\" left out"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "one line for each: " << err;
  EXPECT_FALSE(w.placesScene().home.has_value());
  ASSERT_TRUE(w.placesScene().dx.has_value());
  EXPECT_EQ(w.placesScene().dx->name.toStdString(), "Tokyo");
  // One name that does not resolve drops the whole list: London is left out along with it.
  EXPECT_TRUE(w.placesScene().cities.empty());
  testing::internal::CaptureStderr();
  // CityClocks=1 in the profile means the clocks start on, so the first press switches them off
  // and the second on again, which leaves the window as it began for the Save below.
  answer() = 222;  // City Clocks off and on again: the places are resolved afresh each time
  send(w, platform::WM_MBUTTONDOWN);
  send(w, platform::WM_MBUTTONDOWN);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "each is told once, not at every change";

  // Static so that the lambda can count without capturing anything. Its IDOK answer also keeps a
  // failure box from waiting for a click in an unattended run.
  static int boxes = 0;
  platform::testhooks::messageBoxAnswer = [](std::string_view, std::string_view, std::uint32_t) {
    ++boxes;
    return platform::IDOK;
  };
  Message save{platform::WM_COMMAND, CM_SAVE, 0};
  w.Dispatch(save);
  platform::testhooks::messageBoxAnswer = nullptr;
  EXPECT_EQ(boxes, 0) << "no failure box";
  EXPECT_NE(profileText().find("[UmbrixWin]\nX="), std::string::npos) << "saved: " << profileText();
  EXPECT_NE(profileText().find("Home=Qwzxy Town\n"), std::string::npos)
      << "the user's text stays: " << profileText();
  EXPECT_NE(profileText().find("Cities=London,\"Qwzxy\"\n"), std::string::npos) << profileText();
}

TEST_F(ExtrasWindow, CityClocksWithoutAListShowTheDefaultCities) {
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  answer() = 222;  // City Clocks
  send(w, platform::WM_MBUTTONDOWN);
  ASSERT_TRUE(w.extras().cityClocks);
  // The cities come from the program's own default list, as neither the profile nor the options
  // name any; a change to that list's length changes this number.
  EXPECT_EQ(w.placesScene().cities.size(), 5u);
}

TEST_F(ExtrasWindow, TheHoverTipComesAfterTheRestFollowsAndGoes) {
  Extras on;
  on.hoverTip = true;
  TUmbrixWindow w("UmbrixWin", on);
  ASSERT_TRUE(w.Create());
  w.Show(platform::SW_SHOWNORMAL);
  Message move{platform::WM_MOUSEMOVE, 0, platform::makeLParam(558, 72)};  // near the Amur, 96 km from Fuyuan
  w.Dispatch(move);
  // No event loop has run since the move was dispatched, so no timer can have fired yet. qWaitFor
  // below runs the loop and lets the rest period pass.
  EXPECT_TRUE(w.hoverTip().empty()) << "not before the pointer has rested";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.hoverTip().empty(); }, 3000));
  // Compared as a prefix, because the local time that follows the zone name depends on when the
  // test runs. The position is the pixel's centre: 558.5 * 0.5625 - 180 = 134.16 and 90 - 72.5 *
  // 0.5625 = 49.22.
  EXPECT_EQ(w.hoverTip().rfind("49.22° N, 134.16° E\nFuyuan CN, 96 km\nAsia/Vladivostok: ", 0), 0u)
      << w.hoverTip();
  EXPECT_TRUE(QToolTip::isVisible()) << "the tip is on the screen";
  EXPECT_EQ(QToolTip::text().toStdString(), w.hoverTip());
  Message next{platform::WM_MOUSEMOVE, 0, platform::makeLParam(100, 160)};  // the Pacific
  w.Dispatch(next);
  // Checked without waiting: once a tip is up, a move changes its text at once instead of starting
  // a new rest period.
  EXPECT_EQ(w.hoverTip().rfind("0.28° S, 123.47° W\nEtc/GMT+8: ", 0), 0u)
      << "it follows the pointer: " << w.hoverTip();
  Message band{platform::WM_MOUSEMOVE, 0, platform::makeLParam(100, 320)};  // the band's first row
  w.Dispatch(band);
  EXPECT_TRUE(w.hoverTip().empty()) << "no tip over the band";
  // The window's own text is cleared within the dispatch, but Qt may take a moment to hide the tip
  // on the screen, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) << "the tip went with it";
  // Brings the tip up again, so that the leave message below has something to remove.
  w.Dispatch(next);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.hoverTip().empty(); }, 3000));
  Message leave{platform::WM_MOUSELEAVE, 0, 0};
  w.Dispatch(leave);
  EXPECT_TRUE(w.hoverTip().empty());
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
      << "the tip went when the pointer left";
}

TEST_F(ExtrasWindow, WithoutTheSwitchNoHoverTip) {
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  Message move{platform::WM_MOUSEMOVE, 0, platform::makeLParam(300, 100)};
  w.Dispatch(move);
  // Runs the event loop long enough for a tip to have a chance to appear; checked right after the
  // move, the text would be empty even with the switch on.
  QTest::qWait(700);
  EXPECT_TRUE(w.hoverTip().empty());
}

namespace {
// Starts at second 30 so that one step of 20 seconds stays within the minute and a second step
// crosses into the next.
std::int64_t fakeNow = 1'782'043'230;  // 2026-06-21 12:00:30 UTC
void readFakeClock(clockstate* s) {
  s->now = fakeNow;
}
}  // namespace

TEST_F(ExtrasWindow, CityClocksTurnOnTheMinuteBetweenMapUpdates) {
  shelltesthooks::readClock = &readFakeClock;
  Extras on;
  on.cityClocks = true;
  on.cities = "London";
  // Counts the map drawings and passes them on to the real DrawImage, so the pictures compared
  // below are still the window's own.
  struct Counting : TUmbrixWindow {
    using TUmbrixWindow::TUmbrixWindow;
    void DrawImage(platform::Surface& dc) override {
      ++maps;
      TUmbrixWindow::DrawImage(dc);
    }
    int maps = 0;
  } w("UmbrixWin", on);
  ASSERT_TRUE(w.Create());
  Message tick{platform::WM_TIMER, 1, 0};
  w.Dispatch(tick);  // the first tick updates the map, and the clocks with it
  const QImage at1200 = clientPixels(w);
  // Creating the window and the first tick may draw the map too; the count starts afresh so that
  // it covers just the ticks that follow.
  w.maps = 0;
  fakeNow += 20;  // 12:00:50: the same minute
  w.Dispatch(tick);
  w.Dispatch(tick);
  EXPECT_EQ(w.maps, 0) << "no map drawn within the minute";
  fakeNow += 20;  // 12:01:10, before the map's next update 100 ticks on
  w.Dispatch(tick);
  const QImage at1201 = clientPixels(w);
  // A second tick in the new minute: the count must still be 1, so the redraw is tied to the
  // minute changing and not to the tick.
  w.Dispatch(tick);
  shelltesthooks::readClock = &updTime;
  EXPECT_EQ(w.maps, 1) << "one map drawn for the new minute";
  // Only the map's 640 x 320 pixels are compared, so a change in the band below cannot pass for a
  // turned label.
  const QRect map(0, 0, 640, 320);
  EXPECT_NE(at1201.copy(map), at1200.copy(map)) << "London's label turned to 13:01";
}

// On a two-colour display (every copy inverted) the places layer keeps the map black and white.
TEST_F(ExtrasWindow, OnATwoColourDisplayPlacesAreBlackAndWhite) {
  Extras on;
  on.home = "Anchorage";
  on.dx = "Tokyo";
  on.greatCircle = true;
  on.cityClocks = true;
  TUmbrixWindow w("UmbrixWin", on);
  ASSERT_TRUE(w.Create());
  // Stands in for a two-colour display, and is set before the tick so that the map this tick draws
  // is copied inverted.
  TUmbrixWindowProbe::ropCode(w) = platform::RasterOp::NotSrcCopy;
  Message tick{platform::WM_TIMER, 1, 0};
  w.Dispatch(tick);
  const QImage shot = clientPixels(w);
  // When the variable is set, the picture is also kept in that directory for looking at; unset or
  // empty, nothing is written.
  if (const QByteArray dir = qgetenv("UMBRIX_SHELL_SHOTS"); !dir.isEmpty())
    shot.save(QString::fromLocal8Bit(dir) + "/places-two-colour.png");
  int other = 0, black = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 640; ++x) {
      // The mask drops the alpha byte, so an opaque black pixel, 0xFF000000, compares equal to 0.
      // The loops stop at row 320, which leaves the band out.
      const QRgb c = shot.pixel(x, y) & 0xFFFFFF;
      black += c == 0 ? 1 : 0;
      other += c != 0 && c != 0xFFFFFF ? 1 : 0;
    }
  EXPECT_EQ(other, 0) << "map pixels neither black nor white";
  // An all-white picture would satisfy the check above, so some black has to be there as well.
  EXPECT_GT(black, 0);
}

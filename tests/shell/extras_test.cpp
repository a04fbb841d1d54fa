// The extras: off by default, switched on by options or from the extras menu (middle button,
// Shift with the left one), kept in [Extras] only; the classic menu and keys stay as they are.
#include "shell/extras.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "shell/commandline.h"
#include "shell/umbrixwindow.h"
#include "shell_fixture.h"

namespace {

using platform::Message;
using shelltest::clearProfile;
using shelltest::profileText;

class TestApp : public platform::TApplication {
 public:
  TestApp() : platform::TApplication("UmbrixWin", 0, nullptr, platform::SW_SHOWNORMAL) {}
  void InitMainWindow() override {}
};

class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qapp_ = std::make_unique<QApplication>(argc_, argv_);
    app_ = std::make_unique<TestApp>();
    registerResources();
  }
  void TearDown() override {
    app_.reset();
    qapp_.reset();
  }

 private:
  int argc_ = 1;
  char name_[12] = "extras_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> qapp_;
  std::unique_ptr<TestApp> app_;
};
const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

void writeProfile(const std::string& text) {
  std::ofstream(platform::ProfilePath()) << text;
}

// saved holds each of want, and is empty exactly when want is.
void expectSaved(const std::vector<std::pair<std::string, std::string>>& saved,
                 const std::vector<std::pair<std::string, std::string>>& want, const char* name) {
  EXPECT_EQ(saved.empty(), want.empty()) << name;
  for (const auto& kv : want)
    EXPECT_NE(std::find(saved.begin(), saved.end(), kv), saved.end()) << name << ": " << kv.first << "=" << kv.second;
}

TEST(ExtrasKeys, ReadAndSavedOnlyWhenOnOrAlreadyKept) {
  const struct {
    const char* name;
    const char* profile;
    bool option;  // --on-top
    bool wantOn;
    std::vector<std::pair<std::string, std::string>> wantSaved;
  } cases[] = {
      {"nothing anywhere", "[UmbrixWin]\nX=1\n", false, false, {}},
      {"switched on by the option", "", true, true, {{"OnTop", "1"}}},
      {"kept on", "[Extras]\nOnTop=1\n", false, true, {{"OnTop", "1"}}},
      {"kept off is written off again", "[Extras]\nOnTop=0\n", false, false, {{"OnTop", "0"}}},
      {"the option wins over a kept off", "[Extras]\nOnTop=0\n", true, true, {{"OnTop", "1"}}},
      {"a value that is not 0 or 1 is ignored", "[Extras]\nOnTop=yes\n", false, false, {{"OnTop", "0"}}},
      {"a key of another section is not ours", "[UmbrixWin]\nOnTop=1\n", false, false, {}},
  };
  for (const auto& c : cases) {
    const userfiles::IniText profile(c.profile);
    Extras e = readExtras(profile, {});
    e.onTop = e.onTop || c.option;
    EXPECT_EQ(e.onTop, c.wantOn) << c.name;
    expectSaved(extrasToSave(e, profile), c.wantSaved, c.name);
  }
}

// The texts (home, DX, cities) beside the switches: read, replaced by options, saved when given
// or kept, and never written into a profile that holds no extra.
TEST(ExtrasKeys, TextsAreReadMergedAndSavedWhenGivenOrKept) {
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
      {"home from the profile", "[Extras]\nHome=Tokyo\n", "", "", "Tokyo", false, {{"Home", "Tokyo"}}, {"DX"}},
      {"the option replaces it", "[Extras]\nHome=Tokyo\n", "Berlin", "", "Berlin", false, {{"Home", "Berlin"}}, {}},
      {"a cleared text is kept cleared", "[Extras]\nHome=\nOnTop=0\n", "", "", "", false, {{"Home", ""}}, {"DX"}},
      {"cities with their switch", "", "", "Tokyo,Paris,FR", "", true,
       {{"CityClocks", "1"}, {"Cities", "Tokyo,Paris,FR"}}, {"Home"}},
  };
  for (const auto& c : cases) {
    const userfiles::IniText profile(c.profile);
    Extras options;
    options.home = c.optionHome;
    options.cities = c.optionCities;
    options.cityClocks = !options.cities.empty();
    const Extras e = mergeExtras(readExtras(profile, {}), options);
    EXPECT_EQ(e.home, c.wantHome) << c.name;
    EXPECT_EQ(e.cityClocks, c.wantCityClocks) << c.name;
    const auto saved = extrasToSave(e, profile);
    expectSaved(saved, c.wantSaved, c.name);
    for (const std::string& key : c.wantNotSaved)
      EXPECT_FALSE(std::any_of(saved.begin(), saved.end(), [&](const auto& kv) { return kv.first == key; }))
          << c.name << ": " << key;
  }
}

TEST(ExtrasOptions, EachSwitchIsAnOptionOfTheClock) {
  char prog[] = "umbrixwin", onTop[] = "--on-top";
  char* argv[] = {prog, onTop, nullptr};
  const shell::CommandLine line = shell::parseCommandLine(2, argv);
  EXPECT_FALSE(line.exitNow.has_value());
  EXPECT_TRUE(line.options.extras.onTop);
  char* plain[] = {prog, nullptr};
  EXPECT_FALSE(shell::parseCommandLine(1, plain).options.extras.onTop);
}

TEST(ExtrasOptions, PlacesAreCheckedOnTheCommandLine) {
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
    std::vector<std::string> words = {"umbrixwin"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    const shell::CommandLine line = shell::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.exitNow, c.wantExit) << c.args[1];
    if (line.exitNow) continue;
    EXPECT_EQ(line.options.extras.home, "Berlin");
    EXPECT_EQ(line.options.extras.dx, "-33.9,151.2");
    EXPECT_TRUE(line.options.extras.greatCircle);
    EXPECT_TRUE(line.options.extras.cityClocks) << "--cities switches the city clocks on";
    EXPECT_EQ(line.options.extras.cities, "Tokyo,Paris,FR");
  }
}

class ExtrasWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    clearProfile();
    platform::testhooks::menuChoice = &recordMenu;
    menus().clear();
    answer() = 0;
  }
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
  static std::uint16_t recordMenu(const platform::PopupMenu& menu, platform::Point) {
    menus().push_back(menu.items());
    return answer();
  }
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
  ASSERT_EQ(menus().size(), 3u);
  ASSERT_EQ(menus()[0].size(), 4u) << "the classic menu keeps its four items";
  EXPECT_FALSE(menus()[0][0].checkable);
  for (const auto& extras : {menus()[1], menus()[2]}) {
    ASSERT_EQ(extras.size(), extraSwitches().size() + 2) << "the switches, then Set Home and Set DX Here";
    EXPECT_EQ(extras[0].text, "Always on Top");
    EXPECT_TRUE(extras[0].checkable);
    EXPECT_FALSE(extras[0].checked);
  }
}

TEST_F(ExtrasWindow, ChoosingAnItemSwitchesItAndSaveKeepsItInItsOwnSection) {
  writeProfile("; mine\n[UmbrixWin]\nX=120\n");
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  answer() = extraSwitches()[0].command;
  send(w, platform::WM_MBUTTONDOWN);
  EXPECT_TRUE(w.extras().onTop);
  answer() = 0;
  send(w, platform::WM_MBUTTONDOWN);
  EXPECT_TRUE(menus().back()[0].checked) << "the item shows its state";

  Message save{platform::WM_COMMAND, CM_SAVE, 0};
  w.Dispatch(save);
  const std::string text = profileText();
  EXPECT_EQ(text.rfind("; mine\n[UmbrixWin]\nX=120\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n[Extras]\nOnTop=1\n"), std::string::npos) << text;
  const std::string classic = text.substr(0, text.find("[Extras]"));
  EXPECT_EQ(classic.find("OnTop"), std::string::npos) << text;
}

TEST_F(ExtrasWindow, SaveWithEveryExtraOffWritesNoExtrasSection) {
  TUmbrixWindow w("UmbrixWin");
  ASSERT_TRUE(w.Create());
  Message save{platform::WM_COMMAND, CM_SAVE, 0};
  w.Dispatch(save);
  EXPECT_NE(profileText().find("ShowTime="), std::string::npos);
  EXPECT_EQ(profileText().find("Extras"), std::string::npos) << profileText();
}

}  // namespace

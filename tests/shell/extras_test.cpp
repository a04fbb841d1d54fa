// The extras: off by default, switched on by options or from the extras menu (middle button,
// Shift with the left one), kept in [Extras] only; the classic menu and keys stay as they are.
#include "shell/extras.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <string>
#include <vector>

#include "resources/resources.h"
#include "shell/commandline.h"
#include "shell/umbrixwindow.h"
#include "shell_app.h"
#include "shell_fixture.h"

namespace {

using platform::Message;
using shelltest::clearProfile;
using shelltest::profileText;


void writeProfile(const std::string& text) {
  std::ofstream(platform::ProfilePath()) << text;
}

// The keys a Save writes, as "Key=value" joined by spaces, in the table's order.
std::string joined(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string out;
  for (const auto& [key, value] : keys) out += (out.empty() ? "" : " ") + key + "=" + value;
  return out;
}

TEST(ExtrasKeys, ReadAndSavedOnlyWhenOnOrAlreadyKept) {
  const struct {
    const char* name;
    const char* profile;
    bool option;  // --on-top
    bool wantOnTop, wantTwilight;
    const char* wantSaved;
  } cases[] = {
      {"nothing anywhere", "[UmbrixWin]\nX=1\n", false, false, false, ""},
      {"switched on by the option", "", true, true, false, "Twilight=0 Sun=0 Moon=0 OnTop=1"},
      {"kept on", "[Extras]\nOnTop=1\n", false, true, false, "Twilight=0 Sun=0 Moon=0 OnTop=1"},
      {"kept off is written off again", "[Extras]\nOnTop=0\n", false, false, false,
       "Twilight=0 Sun=0 Moon=0 OnTop=0"},
      {"the option wins over a kept off", "[Extras]\nOnTop=0\n", true, true, false,
       "Twilight=0 Sun=0 Moon=0 OnTop=1"},
      {"a value that is not 0 or 1 is ignored", "[Extras]\nOnTop=yes\n", false, false, false,
       "Twilight=0 Sun=0 Moon=0 OnTop=0"},
      {"a key of another section is not ours", "[UmbrixWin]\nOnTop=1\n", false, false, false, ""},
      {"each key is read on its own", "[Extras]\nTwilight=1\nMoon=0\n", false, false, true,
       "Twilight=1 Sun=0 Moon=0 OnTop=0"},
  };
  for (const auto& c : cases) {
    const userfiles::IniText profile(c.profile);
    Extras e = readExtras(profile, {});
    e.onTop = e.onTop || c.option;
    EXPECT_EQ(e.onTop, c.wantOnTop) << c.name;
    EXPECT_EQ(e.twilight, c.wantTwilight) << c.name;
    EXPECT_FALSE(e.sun || e.moon) << c.name;
    EXPECT_EQ(joined(extrasToSave(e, profile)), c.wantSaved) << c.name;
  }
}

TEST(ExtrasOptions, EachSwitchIsAnOptionOfTheClock) {
  char prog[] = "umbrixwin";
  for (const ExtraSwitch& s : extraSwitches()) {
    std::string option = std::string("--") + s.option;
    char* argv[] = {prog, option.data(), nullptr};
    const shell::CommandLine line = shell::parseCommandLine(2, argv);
    EXPECT_FALSE(line.exitNow.has_value()) << option;
    for (const ExtraSwitch& other : extraSwitches())
      EXPECT_EQ(line.options.extras.*other.field, &other == &s) << option << " sets " << other.key;
  }
  char* plain[] = {prog, nullptr};
  EXPECT_FALSE(anyExtraOn(shell::parseCommandLine(1, plain).options.extras));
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
  const std::vector<std::string> texts = {"Twilight", "Sun", "Moon", "Always on Top"};
  for (const auto& extras : {menus()[1], menus()[2]}) {
    ASSERT_EQ(extras.size(), texts.size());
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
  const std::size_t onTop = extraSwitches().size() - 1;
  ASSERT_STREQ(extraSwitches()[onTop].key, "OnTop");
  answer() = extraSwitches()[onTop].command;
  send(w, platform::WM_MBUTTONDOWN);
  EXPECT_TRUE(w.extras().onTop);
  answer() = 0;
  send(w, platform::WM_MBUTTONDOWN);
  EXPECT_TRUE(menus().back()[onTop].checked) << "the item shows its state";

  Message save{platform::WM_COMMAND, CM_SAVE, 0};
  w.Dispatch(save);
  const std::string text = profileText();
  EXPECT_EQ(text.rfind("; mine\n[UmbrixWin]\nX=120\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n[Extras]\nTwilight=0\nSun=0\nMoon=0\nOnTop=1\n"), std::string::npos) << text;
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

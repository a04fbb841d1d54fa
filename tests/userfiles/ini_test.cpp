// The INI line editor on text: which values read as integers and strings, that an edit changes
// only the lines of its keys, and that what cannot be one plain line is refused.
#include "userfiles/ini.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using userfiles::IniEntry;
using userfiles::IniText;
using userfiles::withIniEntries;

namespace {

// A value counts only if all of it is a decimal number from -32768 to 32767, once the spaces
// around it, a comment and one pair of quotes are gone. Nothing is clamped or cut short: 32768 and
// "12px" both give the default. Leading zeros do not mean octal, so 007 is 7.
TEST(IniText, OnlyWellFormed16BitIntegersAreRead) {
  const IniText ini(
      "[UmbrixWin]\n"
      "W=abc\nH=99999\nX=-20\nY=100000\nmax=32767\nmin=-32768\nabove=32768\nbelow=-32769\n"
      "plus=+7\nzeros=007\nzero=0\nunit=12px\nfraction=1.5\nempty=\nhex=0x10\nlist=1,2\n"
      "huge=99999999999999999999999\nspaced=  42  \nquoted=\"17\"\nsign=-\ncommented=5 ; five\n"
      "[Other]\nZ=5\n");
  // No value in the text is 555, so getting it back can only mean that the default was used.
  const std::int16_t def = 555;
  const struct {
    const char* key;
    std::int16_t want;
  } cases[] =
      {
          {"W", def},       {"H", def},       {"X", -20},        {"Y", def},     {"max", 32767},
          {"min", -32768},  {"above", def},   {"below", def},    {"plus", 7},    {"zeros", 7},
          {"zero", 0},      {"unit", def},    {"fraction", def}, {"empty", def}, {"hex", def},
          {"list", def},    {"huge", def},    {"spaced", 42},    {"quoted", 17}, {"sign", def},
          {"commented", 5}, {"missing", def}, {"Z", def},  // Z is in another section
      };
  for (const auto& c : cases) {
    const std::int16_t got = ini.getInt("UmbrixWin", c.key, def);
    EXPECT_EQ(got, c.want) << "case " << c.key << " want " << c.want << " got " << got;
  }
  // The same key that was missing under the first section is found under its own, so the default
  // above came from the section and not from the value.
  EXPECT_EQ(ini.getInt("Other", "Z", def), 5);
  EXPECT_EQ(ini.getInt("Absent", "X", -1), -1);
}

// A string value loses its comment from the first ';' outside quotes, and one pair of double
// quotes about the whole of it (each case read so by QSettings too).
TEST(IniText, StringValuesLoseTheirCommentAndOnePairOfQuotes) {
  // The comment goes first, then the quotes: "x" ; note becomes "x" and then x. In "a;b" ; c the
  // first semicolon is inside quotes and stays, and the second starts the comment.
  const IniText ini(
      "[Extras]\nsemis=a ; b ; c\ncomma=5 ; five, six\nquoted= \"x\" ; note\nquotedSemi=\"a;b\" ; c\n"
      "empty=\"\"\n");
  const struct {
    const char* key;
    const char* want;
  } cases[] = {{"semis", "a"}, {"comma", "5"}, {"quoted", "x"}, {"quotedSemi", "a;b"}, {"empty", ""}};
  for (const auto& c : cases) {
    const std::string got = ini.getString("Extras", c.key, "absent");
    EXPECT_EQ(got, c.want) << "case " << c.key << " want [" << c.want << "] got [" << got << "]";
  }
  // The earlier test refuses 1,2 as a number; here the comma goes away with the comment, which
  // leaves a plain 5.
  EXPECT_EQ(ini.getInt("Extras", "comma", -1), 5) << "a comma in the comment makes no list";
}

// An edit of the five keys of the clock changes only their lines; every other byte stays.
TEST(IniEdit, ChangesOnlyTheLinesOfItsKeys) {
  // Keys that the file does not have yet are added in the order of this array.
  const IniEntry five[] = {{"UmbrixWin", "X", "1"},
                           {"UmbrixWin", "Y", "2"},
                           {"UmbrixWin", "W", "3"},
                           {"UmbrixWin", "H", "4"},
                           {"UmbrixWin", "ShowTime", "0"}};
  const std::string lines = "X=1\nY=2\nW=3\nH=4\nShowTime=0\n";
  // A key's line is replaced whole, so its own indent and comment go: "  Y = 200 ; set by hand"
  // becomes "Y=2". Missing keys follow the last key line of the section, ahead of blank lines and
  // comments after it. A new section goes at the end, after one blank line unless the text is
  // empty or ends in one. Added lines take the file's own line ending.
  const struct {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"empty", "", "[UmbrixWin]\n" + lines},
      {"comments, blank lines, other sections, a malformed line",
       "; my clock's place\n[Other]\nName = kept text   ; a note\n# a hash comment\n\n"
       "[UmbrixWin]\nX=100\na line that is no INI\n  Y = 200 ; set by hand\n\n; about the next section\n"
       "[Zeta]\nk=v",
       "; my clock's place\n[Other]\nName = kept text   ; a note\n# a hash comment\n\n"
       "[UmbrixWin]\nX=1\na line that is no INI\nY=2\nW=3\nH=4\nShowTime=0\n\n; about the next section\n"
       "[Zeta]\nk=v"},
      {"CRLF line endings", "[UmbrixWin]\r\nX=9\r\n; mine\r\n",
       "[UmbrixWin]\r\nX=1\r\nY=2\r\nW=3\r\nH=4\r\nShowTime=0\r\n; mine\r\n"},
      {"no section yet, no final line ending", "; mine\n[Other]\nk = v",
       "; mine\n[Other]\nk = v\n\n[UmbrixWin]\n" + lines},
      {"section twice, key twice: the last is the one read",
       "[UmbrixWin]\nX=5\nX=6\n[A]\n[UmbrixWin]\nX=7\ne=1\n",
       "[UmbrixWin]\nX=5\nX=6\n[A]\n[UmbrixWin]\nX=1\ne=1\nY=2\nW=3\nH=4\nShowTime=0\n"},
      {"byte-order mark, spaced names", "\xEF\xBB\xBF[ UmbrixWin ]\n X = 5\n",
       "\xEF\xBB\xBF[ UmbrixWin ]\n" + lines},
      {"an empty section header at the end", "[UmbrixWin]", "[UmbrixWin]\n" + lines},
      {"commented-out keys after the last key stay after the new keys", "[UmbrixWin]\nX=9\n; Y=7\n# W=8\n",
       "[UmbrixWin]\nX=1\nY=2\nW=3\nH=4\nShowTime=0\n; Y=7\n# W=8\n"},
      {"no section yet, the text ends in a blank line: no second one", "[Other]\nk=v\n \t\n",
       "[Other]\nk=v\n \t\n[UmbrixWin]\n" + lines},
  };
  for (const auto& c : cases) {
    const std::string got = withIniEntries(c.before, five);
    EXPECT_EQ(got, c.after) << c.name << "\nwant:\n" << c.after << "\ngot:\n" << got;
    // Reading the result back shows that the edit changed the lines the reader uses. Where section
    // and key occur twice, changing X=5 in the first section would still read as the old 7.
    const IniText back(got);
    // None of the five values is -1, so a key that was not written, or cannot be found, shows at
    // once.
    const std::array<std::int16_t, 5> values = {
        back.getInt("UmbrixWin", "X", -1), back.getInt("UmbrixWin", "Y", -1),
        back.getInt("UmbrixWin", "W", -1), back.getInt("UmbrixWin", "H", -1),
        back.getInt("UmbrixWin", "ShowTime", -1)};
    EXPECT_EQ(values, (std::array<std::int16_t, 5>{1, 2, 3, 4, 0})) << c.name << ": reads back";
  }
}

// Keys of two sections in one edit, and string values that need quoting read back as given;
// what cannot be written as one plain line is refused.
TEST(IniEdit, StringsReadBackAndWhatIsNotPlainIsRefused) {
  const std::string values[] = {"plain",       "Paris, France", " padded ", "a;b",    "",
                                "back\\slash", "Zürich",        " lead",    "trail\t"};
  // Paired with values by index, so a value added there needs a key here.
  const std::string keys[] = {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"};
  std::vector<IniEntry> entries = {{"UmbrixWin", "X", "6"}};
  for (std::size_t i = 0; i < std::size(values); ++i) entries.push_back({"Extras", keys[i], values[i]});
  const std::string text = withIniEntries("[UmbrixWin]\nX=5\n", entries);
  // Quotes are added only where the bare text would read differently: a comma, a semicolon, or a
  // space or tab at either end. The empty value, the backslash and the non-ASCII letter are
  // written as they are.
  EXPECT_EQ(text,
            "[UmbrixWin]\nX=6\n\n[Extras]\nk0=plain\nk1=\"Paris, France\"\nk2=\" padded \"\nk3=\"a;b\"\nk4=\n"
            "k5=back\\slash\nk6=Zürich\nk7=\" lead\"\nk8=\"trail\t\"\n");
  const IniText ini(text);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // The default differs from the empty string, so the empty value of k4 is told apart from a
    // missing key.
    const std::string got = ini.getString("Extras", keys[i], "absent");
    EXPECT_EQ(got, values[i]) << "case " << keys[i] << " want [" << values[i] << "] got [" << got << "]";
  }
  EXPECT_EQ(ini.getString("Extras", "missing", "absent"), "absent");

  // Each entry has one flaw and is otherwise plain, so a refusal can only come from the flaw that
  // its name gives.
  const struct {
    const char* name;
    IniEntry entry;
  } refused[] = {
      {"line break in a value", {"Extras", "k", "a\nb"}},
      {"double quote in a value", {"Extras", "k", "a\"b"}},
      {"not UTF-8", {"Extras", "k", "caf\xE9"}},
      {"'=' in a key", {"Extras", "a=b", "1"}},
      {"']' in a section", {"Ext]ras", "k", "1"}},
      {"empty key", {"Extras", "", "1"}},
      {"key starting with ';'", {"Extras", ";k", "1"}},
      {"spaces around a key", {"Extras", " k", "1"}},
  };
  for (const auto& c : refused) EXPECT_FALSE(userfiles::iniEntryProblem(c.entry).empty()) << c.name;
  // An empty answer means that the entry can be written; without this check, a function that
  // refused everything would pass.
  EXPECT_TRUE(userfiles::iniEntryProblem({"UmbrixWin", "ShowTime", "1"}).empty());
}

}  // namespace

// The sanitizer build's leak check as every program of it runs it: a block of ours that is
// never freed is reported and fails the process, whether we allocated it ourselves or through
// Qt; a block that a library named in tests/lsan.supp keeps (here fontconfig's) is not.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <thread>

namespace {

// Calls make on a thread of its own and forgets what it gave, runs the leak check and exits 0
// if it found nothing (the check ends the process with an error status and a report when it
// finds something). The thread is gone before the check, so that no stale copy of the pointer
// on its stack or in its registers makes the block look reachable.
[[noreturn]] void leakAndCheck(const std::function<void*()>& make) {
  std::thread([&make] { static_cast<void>(make()); }).join();
  __lsan_do_leak_check();
  ::_exit(0);
}

bool exitedCleanly(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
bool failed(int status) {
  return !exitedCleanly(status);
}

// fontconfig's FcPatternCreate, looked up at run time: the test needs no fontconfig headers.
void* fontconfigPattern() {
  void* lib = ::dlopen("libfontconfig.so.1", RTLD_NOW);
  if (lib == nullptr) return nullptr;
  auto create = reinterpret_cast<void* (*)()>(::dlsym(lib, "FcPatternCreate"));
  return create != nullptr ? create() : nullptr;
}

TEST(LeakCheck, ReportsOurLeaksAndOnlyThose) {
  using testing::AllOf;
  using testing::HasSubstr;
  using testing::Not;
  ASSERT_NE(::dlopen("libfontconfig.so.1", RTLD_NOW), nullptr) << "fontconfig comes with Qt Gui";
  const struct {
    const char* name;
    std::function<void*()> make;
    bool reported;
    const char* suppressedBy;  // the line of tests/lsan.supp that must have matched, if any
  } cases[] = {
      {"a block of ours", [] { return static_cast<void*>(new std::string(100, 'x')); }, true, nullptr},
      {"a Qt object of ours", [] { return static_cast<void*>(new QObject); }, true, nullptr},
      {"a Qt string's data", [] { return static_cast<void*>(new QString(200, u'x')); }, true, nullptr},
      {"a block freed again",
       [] {
         delete new std::string(100, 'x');
         return static_cast<void*>(nullptr);
       },
       false, nullptr},
      {"a pattern fontconfig keeps", fontconfigPattern, false, "libfontconfig.so"},
  };
  const std::string report = "LeakSanitizer: detected memory leaks";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reported)
      EXPECT_EXIT(leakAndCheck(c.make), failed, HasSubstr(report));
    else if (c.suppressedBy != nullptr)
      EXPECT_EXIT(leakAndCheck(c.make), exitedCleanly,
                  AllOf(Not(HasSubstr(report)), HasSubstr(c.suppressedBy)));
    else
      EXPECT_EXIT(leakAndCheck(c.make), exitedCleanly, Not(HasSubstr(report)));
  }
}

}  // namespace

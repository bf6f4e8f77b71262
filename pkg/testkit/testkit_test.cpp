/*
 * Tests the process helpers, the temporary directory and terminal sessions by running /bin/sh
 * scripts whose output and exit codes are known in advance. Most cases pass an empty or minimal
 * environment, so a script that needs outside commands sets PATH itself. IgnoredAndBlocked puts
 * the test process in the state a nohup or background run would give it, to show that each way of
 * starting a child resets SIGINT, SIGTERM and SIGHUP. Hang tests use 300 or 500 ms timeouts and
 * look for 128 + SIGKILL and the kill marker.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <stdexcept>

#include "pkg/testkit/process.h"
#include "pkg/testkit/temp_dir.h"
#include "pkg/testkit/terminal.h"

namespace qelvo::testkit {
namespace {

using namespace std::chrono_literals;

const std::string kSh = "/bin/sh";

struct ProcessCase {
  const char* name;
  std::string script;
  Env env;
  std::string input;
  int exit_code;
  std::string out;
  std::string err;
};

TEST(RunProcessTest, CollectsBothStreamsTheExitAndOnlyTheGivenEnvironment) {
  // 1 << 20 is 1048576 bytes, the count wc -c must print, and more than a pipe buffer holds, so
  // RunProcess has to keep writing standard input while it reads both outputs.
  const std::string big(1 << 20, 'x');
  // $HOME expands empty because only ONLY is passed; with head -c 3 the child exits after 3 bytes
  // and the unwritten rest must not spoil the result; kill -KILL $$ makes the shell kill itself.
  const ProcessCase cases[] = {
      {"streams", "echo out; echo err >&2; exit 3", {}, "", 3, "out\n", "err\n"},
      {"exact environment", "echo \"[$HOME][$ONLY]\"", {{"ONLY", "1"}}, "", 0, "[][1]\n", ""},
      {"input", "cat", {}, "line one\nline two", 0, "line one\nline two", ""},
      {"input beyond a pipe buffer", "wc -c", {{"PATH", "/usr/bin:/bin"}}, big, 0, "1048576\n", ""},
      {"child stops reading early", "head -c 3", {{"PATH", "/usr/bin:/bin"}}, big, 0, "xxx", ""},
      {"killed by a signal", "kill -KILL $$", {}, "", 128 + SIGKILL, "", ""},
  };
  for (const auto& c : cases) {
    ProcessResult r = RunProcess(kSh, {"-c", c.script}, c.env, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

TEST(RunProcessTest, AHangIsKilledAfterTheTimeout) {
  // exec lets sleep replace the shell, so the process killed at the timeout is the one that hangs,
  // not a shell waiting for it.
  ProcessResult r = RunProcess(kSh, {"-c", "echo started; exec sleep 600"}, {{"PATH", "/usr/bin:/bin"}}, "", 300ms);
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
  EXPECT_EQ(r.out, "started\n");
  // The 300 in the marker is timeout.count() in milliseconds.
  EXPECT_NE(r.err.find("<killed by the test: still running after 300 ms>"), std::string::npos) << r.err;
}

// Under nohup or as a background job the test runner ignores termination
// signals (and may block them); a child must not inherit that. This one
// does both for its scope.
class IgnoredAndBlocked {
 public:
  // Ignores signo and adds it to the blocked mask, keeping the previous disposition and mask for
  // the destructor.
  explicit IgnoredAndBlocked(int signo) : signo_(signo) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(signo, &ignore, &previous_);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signo);
    sigprocmask(SIG_BLOCK, &blocked, &old_mask_);
  }
  // Unblocks before restoring the handler, so a signal that came while blocked meets SIG_IGN
  // rather than the restored handler.
  ~IgnoredAndBlocked() {
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    sigaction(signo_, &previous_, nullptr);
  }
  IgnoredAndBlocked(const IgnoredAndBlocked&) = delete;
  IgnoredAndBlocked& operator=(const IgnoredAndBlocked&) = delete;

 private:
  int signo_;
  struct sigaction previous_ {};
  sigset_t old_mask_{};
};

// $$ is the shell's own pid, so the script signals itself; echo runs only if the signal did not
// end it, which is why out must stay empty.
std::string KillSelf(int signo) { return "kill -" + std::to_string(signo) + " $$; echo survived"; }

TEST(RunProcessTest, TheChildGetsDefaultTerminationSignalsWhateverTheTestIgnores) {
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    // The lambda scopes IgnoredAndBlocked to the RunProcess call, so the checks below run with the
    // signal restored.
    ProcessResult r = [signo] {
      IgnoredAndBlocked ignored(signo);
      return RunProcess(kSh, {"-c", KillSelf(signo)}, {});
    }();
    EXPECT_EQ(r.exit_code, 128 + signo) << strsignal(signo);
    EXPECT_EQ(r.out, "") << strsignal(signo);
  }
}

TEST(RunProcessTest, AProgramThatCannotStartThrows) {
  TempDir dir;
  // A name inside a fresh TempDir cannot exist, so the start fails and RunProcess throws.
  EXPECT_THROW(RunProcess((dir.path() / "missing").string(), {}, {}), std::system_error);
}

TEST(TempDirTest, IsPrivateUnderTmpdirAndGoesWithItsContents) {
  std::filesystem::path kept;
  {
    TempDir outer;
    std::string previous = getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "";
    // Points TMPDIR at outer so that the inner TempDir is created there and its parent can be
    // checked.
    setenv("TMPDIR", outer.path().c_str(), 1);
    {
      TempDir dir;
      kept = dir.path();
      EXPECT_EQ(kept.parent_path(), outer.path());
      struct stat st {};
      ASSERT_EQ(stat(kept.c_str(), &st), 0);
      // mkdtemp creates with 0700; the mask keeps only permission bits.
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      // Nested contents show that removal is recursive.
      std::filesystem::create_directories(kept / "a" / "b");
      std::ofstream(kept / "a" / "b" / "file") << "text";
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
    // An empty and an unset TMPDIR both mean /tmp to TempDir, so restoring an empty value as unset
    // is enough.
    if (previous.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", previous.c_str(), 1);
    }
  }
}

TEST(TempDirTest, AnUnusableTmpdirThrows) {
  TempDir outer;
  std::string previous = getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "";
  setenv("TMPDIR", (outer.path() / "missing").c_str(), 1);
  // mkdtemp cannot create inside a missing directory, and TempDir turns that into
  // std::system_error.
  EXPECT_THROW(TempDir(), std::system_error);
  if (previous.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", previous.c_str(), 1);
  }
}

TEST(TempDirTest, GoesWhenTheTestFailsOrThrows) {
  // Static because the statement inside EXPECT_FATAL_FAILURE cannot use local variables.
  static std::filesystem::path made;
  // ASSERT_TRUE(false) returns out of the block early, and the TempDir destructor must still run
  // on that path.
  EXPECT_FATAL_FAILURE(
      {
        TempDir dir;
        made = dir.path();
        std::ofstream(dir.path() / "file") << "text";
        ASSERT_TRUE(false) << "failing on purpose";
      },
      "failing on purpose");
  // A non-empty path shows the block ran before its removal is checked.
  ASSERT_FALSE(made.empty());
  EXPECT_FALSE(std::filesystem::exists(made));

  made.clear();
  // The exception unwinds through TempDir, whose destructor removes the directory.
  EXPECT_THROW(
      {
        TempDir dir;
        made = dir.path();
        throw std::runtime_error("on purpose");
      },
      std::runtime_error);
  ASSERT_FALSE(made.empty());
  EXPECT_FALSE(std::filesystem::exists(made));
}

TEST(RunInChildTest, TheExitCodeOrTheSignalOfTheBody) {
  struct Case {
    const char* name;
    std::function<int()> body;
    int exit_code;
  } cases[] = {
      {"returns", [] { return 7; }, 7},
      {"raises", [] { return raise(SIGTERM) == 0 ? 0 : 1; }, 128 + SIGTERM},
      {"aborts", []() -> int { abort(); }, 128 + SIGABRT},
  };
  // raise(SIGTERM) ends the child before it can return, giving 128 + SIGTERM; abort gives 128 +
  // SIGABRT.
  for (const Case& c : cases) EXPECT_EQ(RunInChild(c.body), c.exit_code) << c.name;
}

// A body that only runs in the child: what it changes stays there.
TEST(RunInChildTest, RunsInACopyOfThisProcess) {
  int touched = 0;
  // touched is captured by reference but written in the forked child's copy of memory, so the
  // parent's value stays 0.
  EXPECT_EQ(RunInChild([&] {
              touched = 1;
              return touched == 1 ? 0 : 1;
            }),
            0);
  EXPECT_EQ(touched, 0);
}

TEST(RunInChildTest, TheChildGetsDefaultTerminationSignalsWhateverTheTestIgnores) {
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    IgnoredAndBlocked ignored(signo);
    // The parent ignores and blocks signo; unless the child had it unblocked and at its default,
    // raise would return and the body would exit 0.
    int code = RunInChild([signo] {
      raise(signo);
      return 0;
    });
    EXPECT_EQ(code, 128 + signo) << strsignal(signo);
  }
}

TEST(RunInChildTest, AHangIsKilledAfterTheTimeout) {
  EXPECT_EQ(RunInChild(
                [] {
                  // pause returns only after a handled signal and none is handled, so only the 300
                  // ms timeout ends the child.
                  for (;;) pause();
                  return 0;
                },
                300ms),
            128 + SIGKILL);
}

TEST(RunOnTerminalTest, InputAndErrorsAreATerminalOutputGoesToTheFileGiven) {
  TempDir dir;
  // Each test -t checks one descriptor; the line about output goes to standard output, so it lands
  // in the file when one is given and on the terminal otherwise.
  const std::string script =
      "test -t 0 && echo 'in: terminal' >&2; test -t 2 && echo 'err: terminal' >&2; "
      "test -t 1 && echo 'out: terminal' || echo 'out: not a terminal'; exit 4";
  TerminalRun to_file = RunOnTerminal(kSh, {"-c", script}, {}, dir.path() / "out");
  EXPECT_EQ(to_file.exit_code, 4);
  // The terminal turns each \n into \r\n on output, while the file gets the plain \n.
  EXPECT_EQ(to_file.terminal, "in: terminal\r\nerr: terminal\r\n");
  EXPECT_EQ(to_file.out, "out: not a terminal\n");

  TerminalRun all = RunOnTerminal(kSh, {"-c", script}, {});
  EXPECT_EQ(all.terminal, "in: terminal\r\nerr: terminal\r\nout: terminal\r\n");
  EXPECT_EQ(all.out, "");
}

TEST(RunOnTerminalTest, TheChildGetsDefaultSignalsAndAHangIsKilled) {
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    IgnoredAndBlocked ignored(signo);
    TerminalRun term = RunOnTerminal(kSh, {"-c", KillSelf(signo)}, {});
    EXPECT_EQ(term.exit_code, 128 + signo) << strsignal(signo);
    // Nothing reaches the terminal because the signal ends the shell before echo runs.
    EXPECT_EQ(term.terminal, "") << strsignal(signo);
  }

  TerminalRun hang = RunOnTerminal(kSh, {"-c", "exec sleep 600"}, {{"PATH", "/usr/bin:/bin"}}, std::nullopt, 300ms);
  EXPECT_EQ(hang.exit_code, 128 + SIGKILL);
  EXPECT_NE(hang.terminal.find("<killed by the test"), std::string::npos);
}

TEST(TerminalSessionTest, TypedTextIsEchoedAndReadAsALine) {
  TerminalSession session(kSh, {"-c", "read answer; echo \"got [$answer]\"; exit 5"}, {});
  // Sent before any Expect: the terminal holds the line until read asks for it and echoes it at
  // once, which is why text starts with the typed words.
  ASSERT_TRUE(session.Send("typed words\n"));
  ASSERT_TRUE(session.Expect("got [typed words]")) << session.text();
  EXPECT_EQ(session.Finish(), 5);
  EXPECT_EQ(session.text(), "typed words\r\ngot [typed words]\r\n");
}

TEST(TerminalSessionTest, ReportsTheSizeGiven) {
  const Env env{{"PATH", "/usr/bin:/bin"}};
  // stty size prints rows then columns, so 30 rows and 100 columns read back as "30 100".
  TerminalSession sized(kSh, {"-c", "stty size"}, env, std::nullopt, TerminalSize{30, 100});
  EXPECT_EQ(sized.Finish(), 0);
  EXPECT_EQ(sized.text(), "30 100\r\n");
  TerminalSession unsized(kSh, {"-c", "stty size"}, env);
  EXPECT_EQ(unsized.Finish(), 0);
  // Without a size forkpty gets a zeroed winsize.
  EXPECT_EQ(unsized.text(), "0 0\r\n");
}

// Its settings outlive the child, so a test can see what the program left.
TEST(TerminalSessionTest, TheTerminalStaysReadableAfterTheEnd) {
  TerminalSession session(kSh, {"-c", "stty -echo; echo off"}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(session.Finish(), 0);
  termios settings{};
  // Finish leaves the master open, so tcgetattr still reads the modes the shell set with stty
  // -echo.
  ASSERT_EQ(tcgetattr(session.terminal_fd(), &settings), 0);
  EXPECT_EQ(settings.c_lflag & ECHO, 0u);
}

TEST(TerminalSessionTest, AnExpectThatNeverComesKillsTheChildAfterTheTimeout) {
  TerminalSession session(kSh, {"-c", "echo started; exec sleep 600"}, {{"PATH", "/usr/bin:/bin"}}, std::nullopt,
                          std::nullopt, 300ms);
  EXPECT_TRUE(session.Expect("started"));
  // The first Expect matched, so this one gets its own full 300 ms, then kills the sleep and
  // fails; Finish only reaps.
  EXPECT_FALSE(session.Expect("never"));
  EXPECT_EQ(session.Finish(), 128 + SIGKILL);
  EXPECT_NE(session.text().find("<killed by the test: still running after 300 ms>"), std::string::npos);
}

TEST(TerminalSessionTest, AChildThatEndsFirstFailsTheExpectAtOnce) {
  TerminalSession session(kSh, {"-c", "echo bye"}, {});
  // The shell exits and closes the terminal, so ReadMore sees the end and Expect fails without
  // waiting for the timeout.
  EXPECT_FALSE(session.Expect("never"));
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(session.text(), "bye\r\n");
}

TEST(RunDialogueTest, AnswersEachPromptInTurn) {
  const std::string script =
      "printf 'name: '; read name; printf 'colour: '; read colour; echo \"$name likes $colour\" >&2";
  struct Case {
    const char* name;
    std::vector<DialogueStep> steps;
    std::string unmet;
    std::string said;
  } cases[] = {
      {"every prompt answered", {{"name: ", "ann\n"}, {"colour: ", "red\n"}}, "", "ann likes red"},
      {"a prompt that never comes",
       {{"name: ", "bob\n"}, {"age: ", "9\n"}},
       "age: ",
       "<killed by the test: still running after 500 ms>"},
  };
  for (const Case& c : cases) {
    // With a 500 ms timeout, the marker the second case expects reads 500 ms.
    TerminalRun run = RunDialogue(kSh, {"-c", script}, {}, c.steps, std::nullopt, 500ms);
    EXPECT_EQ(run.unmet, c.unmet) << c.name;
    EXPECT_NE(run.terminal.find(c.said), std::string::npos) << c.name << ": " << run.terminal;
    // An unmet prompt leaves the shell blocked in its second read until the kill, hence 128 +
    // SIGKILL.
    EXPECT_EQ(run.exit_code, c.unmet.empty() ? 0 : 128 + SIGKILL) << c.name;
  }
}

}  // namespace
}  // namespace qelvo::testkit

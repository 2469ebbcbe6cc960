/*
 * Tests the two file commands from `shell::file_commands` with HOME pointed at a temporary folder.
 * `delete_file_safe` must remove only what resolves to a regular file inside HOME, treat a missing
 * file as removed, and report refusals and system errors with the path or reason; each call logs
 * to standard output. `open_file_in_directory` must ask the file manager over D-Bus to show the
 * item by its percent-encoded file URL, and fall back to opening the containing folder with
 * xdg-open. `RevealTest` puts scripts that record their arguments first on PATH.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "kit/await.hpp"
#include "kit/fake_app.hpp"
#include "kit/temp_dir.hpp"
#include "shell/file_commands.hpp"
#include "support/runtime.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

void write(const fs::path& path, const std::string& text = "x") { std::ofstream(path) << text; }

std::vector<std::string> lines_of(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits for a file a started program writes; bounded.
bool appears(const fs::path& path) {
  // At most 250 waits of 20 ms, so a program that never writes its file fails the test after about
  // 5 seconds.
  for (int i = 0; i < 250 && !fs::exists(path); ++i) std::this_thread::sleep_for(20ms);
  return fs::exists(path);
}

// Sets or clears the immutable flag, which even root cannot delete through.
bool set_immutable(const fs::path& path, bool on) {
  // Returns false when the file cannot be opened or either ioctl fails; the current flags are read
  // first so that flags other than immutable are kept.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

class FileCommandsTest : public ::testing::Test {
 protected:
  // The body runs after every member is initialised, so `home` already holds the temporary folder
  // when HOME is set.
  FileCommandsTest() : saved_home(std::getenv("HOME") ? std::getenv("HOME") : "") { setenv("HOME", home.c_str(), 1); }
  ~FileCommandsTest() override {
    setenv("HOME", saved_home.c_str(), 1);
    // The sibling folder lies outside both temporary folders, so it is removed here.
    fs::remove_all(home.string() + "-sibling");
  }

  // A linear search; an unknown name throws, so a renamed command fails loudly.
  const support::CommandRow& row(const std::string& name) {
    for (const auto& r : rows)
      if (r.name == name) return r;
    throw std::runtime_error("no row " + name);
  }

  support::CommandReply delete_file(const std::string& path) {
    // The task runs on the fixture's runtime, and `testkit::run` hands back its reply.
    return testkit::run(runtime, row("delete_file_safe").task(Json{{"path", path}}, context));
  }

  support::CommandReply open_in_folder(const std::string& path) {
    // Sync command: it is called directly on the test's thread, without the runtime.
    return row("open_file_in_directory").sync(Json{{"path", path}}, context);
  }

  // Declaration order matters: `home` and `outside` are read from the TempDirs above them, and
  // `context` binds `app` and `state`, which are declared before it.
  testkit::TempDir home_dir{"home"}, outside_dir{"outside"};
  fs::path home = home_dir.path(), outside = outside_dir.path();
  std::string saved_home;
  support::Runtime runtime{2};
  testkit::FakeApp app;
  support::SharedState state;
  support::CommandContext context{app, state};
  std::vector<support::CommandRow> rows = shell::file_commands();
};

TEST_F(FileCommandsTest, DeletesOnlyRegularFilesInsideTheHomeFolder) {
  // Each refusal is this prefix or another one followed by the exact path that was given.
  const std::string refused = "只能删除用户目录下的文件: ";
  const std::string sibling = home.string() + "-sibling";
  struct Case {
    std::string label;
    std::function<void()> prepare;
    std::string path;
    std::string error;         // empty: the reply is true
    std::string must_survive;  // a file that is still there afterwards
  };
  // Traces: "d/../b.zip" stays inside, so b.zip is removed. A link inside home that points outside
  // is refused and survives. A link outside that points in is refused, because the given path is
  // outside. A link inside that points in is removed, and its target stays. A folder whose name
  // only starts with the home path is refused, so the inside test must compare whole path
  // components, not string prefixes.
  const std::vector<Case> cases{
      {"file inside", [&] { write(home / "a.zip"); }, (home / "a.zip").string(), "", ""},
      {"file reached through .. that stays inside",
       [&] {
         fs::create_directory(home / "d");
         write(home / "b.zip");
       },
       (home / "d/../b.zip").string(), "", ""},
      {"missing file inside", [] {}, (home / "gone.zip").string(), "", ""},
      {"missing file under a missing folder, .. by text", [] {}, (home / "no/../gone.zip").string(), "", ""},
      {"folder inside", [&] { fs::create_directory(home / "sub"); }, (home / "sub").string(), "路径不是文件: ", "sub"},
      {"the home folder itself", [] {}, home.string(), "路径不是文件: ", ""},
      {"the home folder with a trailing separator", [] {}, home.string() + "/", "路径不是文件: ", ""},
      {"file outside", [&] { write(outside / "o.zip"); }, (outside / "o.zip").string(), refused, ""},
      {"relative path", [&] { write(home / "r.zip"); }, "r.zip", refused, "r.zip"},
      {".. leading out", [&] { write(outside / "o2.zip"); }, (home / ".." / outside.filename() / "o2.zip").string(),
       refused, ""},
      {"link inside pointing out",
       [&] {
         write(outside / "t.zip");
         fs::create_symlink(outside / "t.zip", home / "l.zip");
       },
       (home / "l.zip").string(), refused, "l.zip"},
      {"link outside pointing in: the link is not removed",
       [&] {
         write(home / "in.zip");
         fs::create_symlink(home / "in.zip", outside / "in-link.zip");
       },
       (outside / "in-link.zip").string(), refused, "in.zip"},
      {"link inside pointing in: the link goes, its file stays",
       [&] {
         write(home / "kept.zip");
         fs::create_symlink(home / "kept.zip", home / "k.zip");
       },
       (home / "k.zip").string(), "", "kept.zip"},
      {"folder whose name only begins with the home folder's",
       [&] {
         fs::create_directory(sibling);
         write(sibling + "/s.zip");
       },
       sibling + "/s.zip", refused, ""},
  };
  const fs::path cwd = fs::current_path();
  fs::current_path(home);  // a relative path is refused even where it would resolve inside
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.prepare();
    // Output is captured for each call; on a refusal it must be the attempt line alone, so nothing
    // is logged as removed.
    testing::internal::CaptureStdout();
    const auto reply = delete_file(c.path);
    const std::string log = testing::internal::GetCapturedStdout();
    if (c.error.empty()) {
      ASSERT_TRUE(reply) << reply.error();
      EXPECT_EQ(reply.value(), true);
      // This also holds for the missing-file cases, which succeed without removing anything.
      EXPECT_FALSE(fs::exists(c.path));
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), c.error + c.path);
      EXPECT_EQ(log, "尝试删除文件: " + c.path + "\n");
    }
    if (!c.must_survive.empty()) {
      EXPECT_TRUE(fs::exists(home / c.must_survive));
    }
  }
  fs::current_path(cwd);
  // After every case, nothing outside home has been removed, and the outside link is still a link.
  EXPECT_TRUE(fs::exists(outside / "o.zip"));
  EXPECT_TRUE(fs::exists(outside / "o2.zip"));
  EXPECT_TRUE(fs::exists(outside / "t.zip"));
  EXPECT_TRUE(fs::is_symlink(outside / "in-link.zip"));
  EXPECT_TRUE(fs::exists(sibling + "/s.zip"));
}

// The kernel reads a path component by component: "link/missing/.." names nothing, so no file may
// be removed through it, least of all the file outside that "link/<name>" reaches.
TEST_F(FileCommandsTest, APathThroughAMissingFolderRemovesNothingWhereALinkLeads) {
  // Read as text, the path is home/lnk/victim.zip, which through the link would reach
  // outside/target/victim.zip. Because the kernel finds no "missing" folder, the call succeeds as
  // for a missing file and the outside file stays.
  fs::create_directory(outside / "target");
  write(outside / "target/victim.zip");
  fs::create_directory_symlink(outside / "target", home / "lnk");
  const std::string path = (home / "lnk/missing/../victim.zip").string();
  const auto reply = delete_file(path);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply.value(), true);
  EXPECT_TRUE(fs::exists(outside / "target/victim.zip"));
}

// The second call finds nothing, succeeds, and logs only the attempt, with no success line.
TEST_F(FileCommandsTest, DeletingTwiceSucceedsTwiceAndLogsWhatHappened) {
  const std::string path = (home / "twice.zip").string();
  write(path);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(delete_file(path));
  EXPECT_TRUE(delete_file(path));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "尝试删除文件: " + path + "\n✅ 文件删除成功: " + path + "\n尝试删除文件: " + path + "\n");
}

TEST_F(FileCommandsTest, FileThatCannotBeRemovedReportsTheSystemsReason) {
  const fs::path path = home / "locked.zip";
  write(path);
  // As root the immutable flag gives "Operation not permitted". As another user, a home folder
  // without write permission gives "Permission denied". Root ignores folder permissions, so
  // without the flag the test cannot make a failure and is skipped.
  if (!set_immutable(path, true)) {
    // Without the flag (another file system, or no privilege), a folder without write permission does it.
    if (::geteuid() == 0) GTEST_SKIP() << "cannot make a file undeletable here";
    fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec);
  }
  testing::internal::CaptureStdout();
  const auto reply = delete_file(path.string());
  const std::string log = testing::internal::GetCapturedStdout();
  // Restored before the assertions, so an ASSERT that returns early does not leave the file
  // immutable or home unwritable.
  set_immutable(path, false);
  fs::permissions(home, fs::perms::owner_all);
  ASSERT_FALSE(reply);
  const std::string reason = ::geteuid() == 0 ? "Operation not permitted" : "Permission denied";
  EXPECT_EQ(reply.error(), "删除失败: " + reason);
  // Only a substring of the log is checked, because it also holds the attempt line.
  EXPECT_NE(log.find("❌ 文件删除失败: " + path.string() + " - " + reason + "\n"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(path));
}

// Stand-ins for dbus-send and xdg-open on the search path, recording their arguments.
class RevealTest : public FileCommandsTest {
 protected:
  // PATH holds only the bin folder, so only scripts written there can be started; a program that
  // has no script counts as not installed.
  RevealTest() : saved_path(std::getenv("PATH") ? std::getenv("PATH") : "") { setenv("PATH", bin.c_str(), 1); }
  ~RevealTest() override { setenv("PATH", saved_path.c_str(), 1); }
  void fake(const std::string& program, int exit_code) {
    const fs::path script = bin / program;
    // The script writes one argument per line to a temporary file and then renames it, so
    // `appears` never sees a half-written record. mv is named by its full path because PATH holds
    // only the bin folder.
    std::ofstream(script)
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"\n/bin/mv \"$0.args.tmp\" \"$0.args\"\nexit " << exit_code
        << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  fs::path args_of(const std::string& program) { return bin / (program + ".args"); }

  testkit::TempDir bin_dir{"bin"};
  fs::path bin = bin_dir.path();
  std::string saved_path;
};

TEST_F(RevealTest, AsksTheFileManagerToShowTheItem) {
  fake("dbus-send", 0);
  fake("xdg-open", 0);
  // The name holds CJK characters, a space, a comma and a percent sign; each UTF-8 byte of the
  // characters becomes %XX, the space becomes %20, the comma %2C and the percent sign %25, as
  // `encoded` shows.
  const fs::path item = home / "订单 1,2%.zip";
  write(item);
  ASSERT_TRUE(open_in_folder(item.string()));
  ASSERT_TRUE(appears(args_of("dbus-send")));
  const std::string encoded = home.string() + "/%E8%AE%A2%E5%8D%95%201%2C2%25.zip";
  EXPECT_EQ(lines_of(args_of("dbus-send")),
            (std::vector<std::string>{"--session", "--print-reply=literal", "--reply-timeout=10000",
                                      "--dest=org.freedesktop.FileManager1", "--type=method_call",
                                      "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                                      "array:string:file://" + encoded, "string:"}));
  // After a wait, xdg-open has still not run: when the file manager shows the item, there is no
  // fallback.
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(fs::exists(args_of("xdg-open")));
}

TEST_F(RevealTest, FolderAndRelativePathAreShownByTheirAbsoluteAddress) {
  fake("dbus-send", 0);
  fs::create_directory(home / "done");
  const fs::path cwd = fs::current_path();
  fs::current_path(home);
  // A relative path with a trailing slash is made absolute without the slash, and a successful
  // reveal replies null.
  const auto reply = open_in_folder("./done/");
  fs::current_path(cwd);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply.value().is_null());
  ASSERT_TRUE(appears(args_of("dbus-send")));
  EXPECT_EQ(lines_of(args_of("dbus-send"))[7], "array:string:file://" + home.string() + "/done");
}

TEST_F(RevealTest, OpensTheContainingFolderWhenTheFileManagerCannotShowIt) {
  // The fallback is taken both when dbus-send exits 1 and when it is absent. The old records are
  // removed each round, so the assertions see only this round's call.
  for (const bool has_dbus_send : {true, false}) {
    SCOPED_TRACE(has_dbus_send ? "file manager refuses" : "no dbus-send");
    fs::remove(bin / "dbus-send");
    fs::remove(args_of("xdg-open"));
    if (has_dbus_send) fake("dbus-send", 1);
    fake("xdg-open", 0);
    write(home / "a.zip");
    ASSERT_TRUE(open_in_folder((home / "a.zip").string()));
    ASSERT_TRUE(appears(args_of("xdg-open")));
    EXPECT_EQ(lines_of(args_of("xdg-open")), std::vector<std::string>{home.string()});
  }
}

TEST_F(RevealTest, MissingItemOrNoProgramToStartFail) {
  fake("dbus-send", 0);
  // dbus-send is present but must not run for a missing item; the check at the end shows that it
  // left no record.
  const auto missing = open_in_folder((home / "gone.zip").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "文件不存在: " + (home / "gone.zip").string());

  fs::remove(bin / "dbus-send");
  write(home / "a.zip");
  const auto unstarted = open_in_folder((home / "a.zip").string());
  ASSERT_FALSE(unstarted);
  // With neither dbus-send nor xdg-open on PATH, the reply carries the system's reason for the
  // failed start.
  EXPECT_EQ(unstarted.error(), "执行命令失败: No such file or directory");
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(args_of("dbus-send")));
}

/*
 * Tests how an access control list is read from its bytes and how CheckTrustedForOrders decides
 * whether a file may give the run its orders. Apart from the last test, which uses a real file,
 * the decisions run against FileSeen, a host made up in memory, so they need no root rights and no
 * particular accounts. A test fills in owner, group, mode and list, runs the check and looks at
 * the error number or at the reason, which is empty when the file is taken.
 */
#include "platform/trusted_file-posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "error_raised_by.h"
#include "test_support.h"

namespace listgen {
namespace {

using testing::ReasonRaisedBy;

// The user bbs and its group share the number 1001, but that isn't what makes the group its own:
// the check compares names, the primary group and the members.
constexpr uid_t kRoot = 0;
constexpr uid_t kBbs = 1001;
constexpr uid_t kDoor = 1002;
constexpr gid_t kBbsGroup = 1001;
constexpr gid_t kStaff = 50;

/// An access control list in the host's form, from its entries.
std::string AclBytes(const std::vector<AclEntry>& entries, std::uint32_t version = 2) {
  // The layout is a 4-byte version, then 8 bytes per entry, low byte first. Tag 0x02 with perm 6
  // for user 1002 becomes 02 00 06 00 EA 03 00 00.
  std::string bytes;
  const auto put = [&](std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  put(version, 4);
  for (const AclEntry& entry : entries) {
    put(entry.tag, 2);
    put(entry.perm, 2);
    put(entry.id, 4);
  }
  return bytes;
}

/// The three entries every list has, as a mode of rw-r--r-- gives them.
std::vector<AclEntry> BaseEntries() { return {{0x01, 6, 0}, {0x04, 4, 0}, {0x20, 4, 0}}; }

// Added entries go after the three base ones, so the first of them is at index 3. They aren't
// sorted by tag, and the parser doesn't ask for it.
std::vector<AclEntry> With(std::vector<AclEntry> entries, std::vector<AclEntry> more) {
  entries.insert(entries.end(), more.begin(), more.end());
  return entries;
}

TEST(AccessAcl, ReadsTheHostsFormAndNothingElse) {
  const std::vector<AclEntry> named = With(BaseEntries(), {{0x02, 6, kDoor}, {0x10, 6, 0}});
  const auto parsed = ParseAccessAcl(AclBytes(named));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 5u);
  EXPECT_EQ((*parsed)[3].tag, 0x02);
  EXPECT_EQ((*parsed)[3].perm, 6);
  EXPECT_EQ((*parsed)[3].id, kDoor);
  EXPECT_FALSE(ParseAccessAcl(AclBytes(named, 1))) << "another version";
  // Eleven bytes are the 4 of the version and 7 of the first entry, one short of a whole entry.
  EXPECT_FALSE(ParseAccessAcl(AclBytes(named).substr(0, 11))) << "a cut entry";
  EXPECT_FALSE(ParseAccessAcl("")) << "no version";
  // One unknown tag voids the whole list. Skipping the entry could hide a right to write.
  EXPECT_FALSE(ParseAccessAcl(AclBytes(With(BaseEntries(), {{0x40, 6, 0}})))) << "unknown tag";
}

/// One file as the host shows it, and the users and groups it knows.
class FileSeen : public HostCalls {
 public:
  uid_t runner = kRoot;
  // Zeroed, so a test that sets neither owner nor group has a file of root and of group 0,
  // matching the default runner.
  struct stat info {};
  int acl_error = ENODATA;  ///< what reading the list meets when `acl` is empty
  std::string acl;
  std::map<uid_t, HostUser> users = {
      {kRoot, {"root", 0}}, {kBbs, {"bbs", kBbsGroup}}, {kDoor, {"door", kStaff}}};
  std::map<gid_t, HostGroup> groups = {
      {0, {"root", {}}}, {kBbsGroup, {"bbs", {}}}, {kStaff, {"staff", {"door"}}}};

  int Fstat(int, struct stat* seen) override {
    *seen = info;
    return 0;
  }
  uid_t EffectiveUser() override { return runner; }
  // Follows the two steps of the caller: size 0 asks for the length, then a buffer of that length
  // gets the bytes. A buffer too small meets ERANGE, on which the caller asks for the size again.
  ssize_t GetXattr(int, const char* name, void* value, size_t size) override {
    if (std::string(name) != "system.posix_acl_access" || acl.empty()) {
      errno = acl_error;
      return -1;
    }
    if (size == 0) return static_cast<ssize_t>(acl.size());
    if (size < acl.size()) {
      errno = ERANGE;
      return -1;
    }
    std::memcpy(value, acl.data(), acl.size());
    return static_cast<ssize_t>(acl.size());
  }
  bool FindUser(uid_t user, HostUser& found) override {
    auto it = users.find(user);
    if (it == users.end()) return false;
    found = it->second;
    return true;
  }
  bool FindGroup(gid_t group, HostGroup& found) override {
    auto it = groups.find(group);
    if (it == groups.end()) return false;
    found = it->second;
    return true;
  }
  // Users can belong to a group through their own entry alone: door would be missing from a
  // group's `members` if only its primary group were changed. The check therefore needs this list
  // as well as `members`.
  std::vector<std::string> UsersOfPrimaryGroup(gid_t group) override {
    std::vector<std::string> names;
    for (const auto& [id, user] : users) {
      if (user.group == group) names.push_back(user.name);
    }
    return names;
  }
};

TEST(TrustedForOrders, TheOwnerAndWhoElseMayWriteDecide) {
  struct Case {
    const char* what;
    uid_t runner;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::vector<AclEntry> acl;  // none when empty
    const char* refusal;        // a part of the reason; nullptr: taken
  };
  // The base list gives the owning group read only. With a mask present, that entry decides
  // instead of the mode's group-write bit, so 0664 on a staff file is still taken: 4 & 6 & 2 is 0.
  // A named user's right is cut the same way: perm 6 under mask 4 leaves no write. An entry naming
  // the owner is passed over, since it gives nobody else a right.
  const std::vector<AclEntry> base = BaseEntries();
  // clang-format off
  const Case cases[] = {
      {"the runner's own", kBbs, kBbs, kBbsGroup, 0644, {}, nullptr},
      {"root's, in a run of another user", kBbs, kRoot, 0, 0644, {}, nullptr},
      {"the board's, in a root run", kRoot, kBbs, kBbsGroup, 0600, {},
       "it belongs to bbs (uid 1001), mode 0600, and root (uid 0) runs listgen; "},
      {"root's, every user may write it", kRoot, kRoot, 0, 0666, {}, "every user may write it"},
      {"the owner's own group may write it", kBbs, kBbs, kBbsGroup, 0664, {}, nullptr},
      {"root's own group may write it", kRoot, kRoot, 0, 0664, {}, nullptr},
      {"a shared group may write it", kRoot, kRoot, kStaff, 0664, {},
       "its group staff (gid 50) may write it, a group that is not its owner's alone"},
      {"the board's group may write root's file", kRoot, kRoot, kBbsGroup, 0664, {},
       "its group bbs (gid 1001) may write it"},
      {"its list lets a user write it", kRoot, kRoot, 0, 0664,
       With(base, {{0x02, 6, kDoor}, {0x10, 6, 0}}),
       "its access control list lets door (uid 1002) write it"},
      {"its list lets a group write it", kRoot, kRoot, 0, 0664,
       With(base, {{0x08, 6, kStaff}, {0x10, 6, 0}}),
       "its access control list lets group staff (gid 50) write it"},
      {"its mask takes a named user's write away", kRoot, kRoot, 0, 0644,
       With(base, {{0x02, 6, kDoor}, {0x10, 4, 0}}), nullptr},
      {"the mask may write, the group may not", kRoot, kRoot, kStaff, 0664,
       With(base, {{0x02, 4, kDoor}, {0x10, 6, 0}}), nullptr},
      {"the owner named in its own list", kRoot, kRoot, 0, 0664,
       With(base, {{0x02, 6, kRoot}, {0x10, 6, 0}}), nullptr},
      {"a list of a form not known", kRoot, kRoot, 0, 0644,
       With(base, {{0x40, 6, 0}}), "an access control list of a form listgen does not know"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileSeen calls;
    calls.runner = c.runner;
    calls.info.st_uid = c.owner;
    calls.info.st_gid = c.group;
    // The type bits are set as fstat reports them, and the message must still show just the
    // permissions, as in "mode 0600".
    calls.info.st_mode = S_IFREG | c.mode;
    // Without a list, `acl` stays empty and the host answers ENODATA, which the check takes as an
    // empty list.
    if (!c.acl.empty()) calls.acl = AclBytes(c.acl);
    // The descriptor can be -1 because FileSeen ignores it.
    const std::string reason =
        ReasonRaisedBy([&] { CheckTrustedForOrders(calls, -1, "/srv/rbbs/LISTGEN.CFG"); });
    if (c.refusal == nullptr) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.refusal), std::string::npos) << reason;
    }
  }
}

TEST(TrustedForOrders, AGroupIsTheOwnersAloneWithoutAnyOtherMember) {
  struct Case {
    const char* what;
    void (*change)(FileSeen&);
  };
  // Each change breaks one condition for a group being the owner's own. Unchanged, the same file
  // is taken, as the 0664 case of bbs in the table above shows.
  const Case cases[] = {
      {"a member listed", [](FileSeen& c) { c.groups[kBbsGroup].members = {"door"}; }},
      {"another user's primary group", [](FileSeen& c) { c.users[kDoor].group = kBbsGroup; }},
      {"a name not the owner's", [](FileSeen& c) { c.groups[kBbsGroup].name = "board"; }},
      {"not the owner's primary group", [](FileSeen& c) { c.users[kBbs].group = kStaff; }},
      {"a group the host does not know", [](FileSeen& c) { c.groups.erase(kBbsGroup); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new host per case keeps one case's change from reaching the next.
    FileSeen calls;
    calls.runner = kBbs;
    calls.info.st_uid = kBbs;
    calls.info.st_gid = kBbsGroup;
    // The runner owns the file and there is no list, so the group-write bit is the one thing that
    // can lead to a refusal.
    calls.info.st_mode = S_IFREG | 0664;
    c.change(calls);
    EXPECT_EQ(testing::ErrorRaisedBy([&] { CheckTrustedForOrders(calls, -1, "LISTGEN.CFG"); }), 70);
  }
}

TEST(TrustedForOrders, TheFixFitsTheFault) {
  FileSeen calls;
  // The runner stays root, so the owner is the fault here, though nobody else may write the file.
  calls.info.st_uid = kBbs;
  calls.info.st_mode = S_IFREG | 0644;
  // The space makes the path need quotes in the suggested commands; "A.CFG" below goes in bare.
  const std::string path = "/srv/my board/LISTGEN.CFG";
  const std::string refusal = ReasonRaisedBy([&] { CheckTrustedForOrders(calls, -1, path); });
  EXPECT_TRUE(refusal.ends_with(
      ": run the job as bbs (runuser -u bbs -- listgen ..., or bbs's crontab), or give the file "
      "to root (chown root '/srv/my board/LISTGEN.CFG'; chmod go-w '/srv/my board/LISTGEN.CFG')"))
      << refusal;
  // Now root owns the file and runs the job, and the other-write bit is the fault, so the advice
  // is chmod alone, with no change of user or owner.
  calls.info.st_uid = kRoot;
  calls.info.st_mode = S_IFREG | 0646;
  const std::string reason = ReasonRaisedBy([&] { CheckTrustedForOrders(calls, -1, "A.CFG"); });
  EXPECT_TRUE(reason.ends_with(": take their write away (chmod go-w A.CFG)")) << reason;
}

TEST(TrustedForOrders, AFileSystemWithoutListsHasNone) {
  FileSeen calls;
  calls.acl_error = ENOTSUP;
  calls.info.st_mode = S_IFREG | 0644;
  EXPECT_EQ(ReasonRaisedBy([&] { CheckTrustedForOrders(calls, -1, "A.CFG"); }), "");
  // An error that doesn't mean "no list" must not pass as one: it is raised as error 57, and the
  // file isn't taken.
  calls.acl_error = EIO;
  EXPECT_EQ(testing::ErrorRaisedBy([&] { CheckTrustedForOrders(calls, -1, "A.CFG"); }), 57);
}

// The runner's own file on the host, read through its descriptor.
TEST(TrustedForOrders, TheHostsOwnFile) {
  testing::TempDir dir;
  const std::string path = dir.Write("LISTGEN.CFG", "CATDIR CATS.LST\r\n");
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Set outright, since the mode of a new file depends on the umask.
  ASSERT_EQ(::fchmod(fd, 0644), 0);
  EXPECT_EQ(ReasonRaisedBy([&] { CheckTrustedForOrders(RealHostCalls(), fd, path); }), "");
  // Only the other-write bit is added. Group write stays off in both modes, so the mode never
  // brings the host's own groups into the decision.
  ASSERT_EQ(::fchmod(fd, 0646), 0);
  EXPECT_NE(ReasonRaisedBy([&] {
              CheckTrustedForOrders(RealHostCalls(), fd, path);
            }).find("mode 0646, and every user may write it"),
            std::string::npos);
  ::close(fd);
}

}  // namespace
}  // namespace listgen

// File on real files: exact reads and writes at their places, the refusal
// to share a file, identity by any name, and the tests of names.

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "support/archive_builder.h"
#include "support/failure_of.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace {

// Path names a file inside this test's own ScratchDir.
class FileTest : public testing::Test {
 protected:
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  ScratchDir dir_;
};

TEST_F(FileTest, ReadsExactlyWhatIsThere) {
  std::string data = Filler(300000, 3);
  WriteBytes(Path("file"), data);
  File file = File::Open(Path("file"), FileMode::kRead);
  EXPECT_EQ(file.Size(), data.size());
  std::string back(1000, '\0');
  file.ReadAt(299000, &back[0], back.size());
  EXPECT_EQ(back, data.substr(299000));
  // ReadAtMost returns what is there: 500 of the 1000 bytes asked from position 299500 of a
  // 300000-byte file. ReadAt of the same span fails with EReadError.
  EXPECT_EQ(file.ReadAtMost(299500, &back[0], back.size()), 500u);
  Failure failure = FailureOf([&] { file.ReadAt(299500, &back[0], back.size()); });
  EXPECT_EQ(failure.kind, ErrorKind::EReadError);
  EXPECT_EQ(failure.message, "Stream read error");
  // Scattered: consecutive bytes into slices with zeros between them.
  std::string slices(20, 'x');
  FileSlice parts[] = {{&slices[0], 3}, {&slices[5], 4}, {&slices[12], 8}};
  // ReadScattered takes file bytes one after another from 10 (3 from 10, 4 from 13, 8 from 17) and
  // returns the total of 15.
  EXPECT_EQ(file.ReadScattered(10, parts, 3), 15u);
  EXPECT_EQ(slices.substr(0, 3), data.substr(10, 3));
  EXPECT_EQ(slices.substr(5, 4), data.substr(13, 4));
  EXPECT_EQ(slices.substr(12, 8), data.substr(17, 8));
  // Five bytes before the end, it returns the 5 bytes it could read rather than failing.
  EXPECT_EQ(file.ReadScattered(data.size() - 5, parts, 3), 5u);
}

TEST_F(FileTest, HeldFilesCannotBeOpenedAgain) {
  WriteBytes(Path("held"), "precious");
  {
    File held = File::Open(Path("held"), FileMode::kRead);
    // A kRead hold refuses any second open, shared or not, with the held-file message.
    for (FileMode mode : {FileMode::kRead, FileMode::kReadShared}) {
      Failure reopen = FailureOf([&] { File::Open(Path("held"), mode); });
      EXPECT_EQ(reopen.kind, ErrorKind::EFOpenError);
      EXPECT_EQ(reopen.message,
                "Cannot open file \"" + Path("held") + "\". " + TextOf(SystemError::kHeld));
    }
  }
  EXPECT_EQ(ReadBytes(Path("held")), "precious");
  // Closed, it opens again; read shared, it still refuses the whole hold.
  File again = File::Open(Path("held"), FileMode::kReadShared);
  // A shared read in turn keeps a whole kRead open out.
  EXPECT_EQ(FailureOf([&] { File::Open(Path("held"), FileMode::kRead); }).kind,
            ErrorKind::EFOpenError);
}

TEST_F(FileTest, KnowsItsOwnFileByAnyName) {
  WriteBytes(Path("file"), "one");
  WriteBytes(Path("other"), "one");
  std::filesystem::create_directory(dir_ / "dir");
  File file = File::Open(Path("file"), FileMode::kRead);
  EXPECT_TRUE(SameFile(file.Identity(), IdentityOfName(Path("file"))));
  EXPECT_TRUE(SameFile(file.Identity(), IdentityOfName(Path("dir/../file"))));
  EXPECT_FALSE(SameFile(file.Identity(), IdentityOfName(Path("other"))));
  // For a missing name or a directory, SameFile is simply false, not a failure.
  EXPECT_FALSE(SameFile(file.Identity(), IdentityOfName(Path("missing"))));
  EXPECT_FALSE(SameFile(file.Identity(), IdentityOfName(Path("dir"))));
  EXPECT_FALSE(file.MayHaveOtherNames());

  std::filesystem::create_hard_link(dir_ / "other", dir_ / "hard");
  File linked = File::Open(Path("hard"), FileMode::kRead);
  EXPECT_TRUE(SameFile(linked.Identity(), IdentityOfName(Path("other"))));
  EXPECT_TRUE(linked.MayHaveOtherNames());
  // FactsOfName gives identity, size and link state in one call; for a missing name its identity
  // is marked unknown.
  NameFacts facts = FactsOfName(Path("other"));
  EXPECT_TRUE(SameFile(facts.identity, linked.Identity()));
  EXPECT_EQ(facts.size, 3u);
  EXPECT_TRUE(facts.may_have_other_names);
  EXPECT_FALSE(FactsOfName(Path("missing")).identity.known);
}

TEST_F(FileTest, ExistenceMeansAFileThatIsNoDirectory) {
  WriteBytes(Path("file"), "");
  std::filesystem::create_directory(dir_ / "dir");
  EXPECT_TRUE(FileExists(Path("file")));
  EXPECT_FALSE(FileExists(Path("dir")));
  EXPECT_FALSE(FileExists(Path("missing")));
  EXPECT_FALSE(FileExists(""));
  // NameExists, unlike FileExists, is true for a directory.
  EXPECT_TRUE(NameExists(Path("dir")));
  EXPECT_FALSE(NameExists(Path("missing")));
}

TEST_F(FileTest, OpenIfFileIsTheExistenceTestAndTheOpenInOne) {
  WriteBytes(Path("file"), "data");
  std::filesystem::create_directory(dir_ / "dir");
  for (const char* name : {"missing", "missing/below", "file/below", "dir"})
    EXPECT_FALSE(File::OpenIfFile(Path(name), FileMode::kReadShared).IsOpen()) << name;
  File file = File::OpenIfFile(Path("file"), FileMode::kReadShared);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.Size(), 4u);
  // A file that is there but cannot be opened fails as opening it would.
  Failure held = FailureOf([&] { File::OpenIfFile(Path("file"), FileMode::kRead); });
  // A kRead open of a file this test holds shared fails with the held-file message instead of
  // reporting that no file is there.
  EXPECT_EQ(held.kind, ErrorKind::EFOpenError);
  EXPECT_EQ(held.message,
            "Cannot open file \"" + Path("file") + "\". " + TextOf(SystemError::kHeld));
}

// What replacing a name meets is what opening it for writing met: nothing
// for no file or a link, the system's reason otherwise.
TEST_F(FileTest, ReplaceableNamesAreFilesOrNothing) {
  WriteBytes(Path("file"), "data");
  std::filesystem::create_directory(dir_ / "dir");
  // 0 means nothing stands in the way, as for a missing name or a regular file. A directory gives
  // a nonzero code, and a held file gives exactly HeldFileError().
  EXPECT_EQ(ReplaceableError(Path("missing")), 0);
  EXPECT_EQ(ReplaceableError(Path("file")), 0);
  EXPECT_NE(ReplaceableError(Path("dir")), 0);
  File held = File::Open(Path("file"), FileMode::kRead);
  EXPECT_EQ(ReplaceableError(Path("file")), HeldFileError());
}

TEST_F(FileTest, SmallFilesAreReadWholeOrNotAtAll) {
  WriteBytes(Path("small"), "12345");
  char room[6] = "-----";
  size_t read = 0;
  // ReadSmallFile reads the file only when its size fits the given room. Five bytes fit in 5,
  // giving kWhole with read set to 5, but not in 4, giving kTooLarge. A missing file gives kNone.
  EXPECT_EQ(ReadSmallFile(Path("small"), room, 5, &read), SmallFile::kWhole);
  EXPECT_EQ(std::string(room, 5), "12345");
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(ReadSmallFile(Path("small"), room, 4, &read), SmallFile::kTooLarge);
  EXPECT_EQ(ReadSmallFile(Path("missing"), room, 4, &read), SmallFile::kNone);
  WriteBytes(Path("empty"), "");
  // An empty file with no room is still whole, with 0 bytes read.
  EXPECT_EQ(ReadSmallFile(Path("empty"), room, 0, &read), SmallFile::kWhole);
  EXPECT_EQ(read, 0u);
  unsigned char start[8];
  uint64_t size = 0;
  // PeekFile succeeds when the file holds at least the bytes asked for, and it reports the full
  // size of 5. Asking for 6 bytes of a 5-byte file, or peeking at a missing file, returns false.
  EXPECT_TRUE(PeekFile(Path("small"), start, 4, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(PeekFile(Path("small"), start, 4 + 2, &size));
  EXPECT_FALSE(PeekFile(Path("missing"), start, 4, &size));
}

}  // namespace

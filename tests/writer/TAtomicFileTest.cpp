/*
 * Checks when an output path may be written and how a write replaces what is there, on real files
 * in a temporary directory made afresh for each test. Guard throws TFileError for a path that
 * holds a model, unless overwriting is asked, and for a path among the inputs, even then. Write
 * must put the new bytes in place, keep the permissions of the file it replaces and leave no
 * temporary behind.
 */
#include "writer/TAtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/TError.h"

namespace ternwick {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

class TAtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "ternwick-atomic-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so pattern holds the real path only after
    // this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  size_t Count() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  fs::path dir_;
};

std::string Source(const std::string& relative) {
  return std::string(TERNWICK_SOURCE_DIR) + "/" + relative;
}

TEST_F(TAtomicFileTest, AModelIsReplacedOnlyWhenAskedAndAnInputNever) {
  const std::string run = Write("run2.mp", Bytes(Source("examples/marsh-run.mp")));
  // The name has no ending, so the refusal below has to come from the contents.
  const std::string handWritten = Write("plain", Bytes(Source("examples/heathland.mp")));
  const std::string picture = Write("old.svg", "<svg/>");
  const std::string text = Write("notes.txt", "Pop. ALL and Migration, but no model\n");
  fs::create_symlink(run, Path("link.mp"));
  struct Case {
    const char* name;
    std::string path;
    bool overwrite;
    const char* refused;  // a part of the message, or null: allowed
  };
  const Case cases[] = {
      {"a run file, whatever its name", run, false, "holds a model file"},
      {"a run file through a link", Path("link.mp"), false, "holds a model file"},
      {"a hand-written model", handWritten, false, "holds a model file"},
      {"a run file, asked", run, true, nullptr},
      {"an old picture", picture, false, nullptr},
      {"a text that is no model", text, false, nullptr},
      {"a new file", Path("new.svg"), false, nullptr},
      {"the input itself, even when asked", Path("input.mp"), true, "which this command reads"},
  };
  // This is no model text, so the refusal of this path can come only from its being an input.
  Write("input.mp", "anything");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto guard = [&] { TAtomicFile::Guard(c.path, "picture " + c.path, {Path("input.mp")}, c.overwrite); };
    if (c.refused == nullptr) {
      EXPECT_NO_THROW(guard());
    } else {
      EXPECT_THAT(guard, ::testing::Throws<TFileError>(::testing::Property(
                             &std::runtime_error::what, HasSubstr(c.refused))));
    }
  }
  EXPECT_THAT([&] { TAtomicFile::Guard(run, "x", {}, false); },
              ::testing::Throws<TFileError>(
                  ::testing::Property(&std::runtime_error::what, HasSubstr("--overwrite"))));
}

TEST_F(TAtomicFileTest, AReplacedFileKeepsItsPermissionsAndALongNameFits) {
  const std::string kept = Write("private.svg", "old");
  // Mode 0600 is narrower than what a new file commonly gets, so a replacement that did not carry
  // the mode over would show.
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  TAtomicFile::Write(kept, "new", "picture");
  // The word struct is needed because the function stat hides the type of the same name.
  struct stat status {};
  ASSERT_EQ(::stat(kept.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(Bytes(kept), "new");
  // The longest name a file may have leaves room for the temporary.
  const std::string longest = Path(std::string(251, 'n') + ".svg");
  // The name is 251 + 4 = 255 bytes, the usual limit, so a temporary named by adding to it could
  // not be created.
  TAtomicFile::Write(longest, "long", "picture");
  EXPECT_EQ(Bytes(longest), "long");
  EXPECT_EQ(Count(), 2u);  // no temporary left
}

}  // namespace
}  // namespace ternwick

// Image files: exactly 480 bytes in, exactly 480 bytes out, owner-only, never half written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cli/image_saver.h"
#include "config/image_file.h"
#include "sim/default_image.h"
#include "support/scratch_dir.h"

namespace cli {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own scratch folder
// and can count the entries in it.
class ImageFiles : public ::testing::Test {
protected:
    // The folder is made while the member is constructed, where an ASSERT cannot stop the test.
    // Checked here, a failure keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(dir_.ok()) << dir_.error(); }
    std::string Path(const char* name) const { return (dir_.path() / name).string(); }
    // Replaces whatever the file held with n filler bytes. The stream is a temporary, so it is
    // flushed and closed before the function returns, and the next load or stat sees the full
    // size.
    void WriteBytes(const std::string& path, std::size_t n) {
        std::ofstream(path, std::ios::binary) << std::string(n, '\x5a');
    }
    ScratchDir dir_{"rallyconf-cli-image"};
};

TEST_F(ImageFiles, SaveAndLoadAreByteForByteAndOwnerOnly) {
    const EnvImage image = sim::DefaultImage();
    std::string error;
    ASSERT_TRUE(SaveImageFile(Path("a.img"), image, error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(Path("a.img").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 480);
    // st_mode also holds the file type; the mask leaves just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EnvImage back;
    ASSERT_TRUE(LoadImageFile(Path("a.img"), back, error)) << error;
    EXPECT_EQ(back.bytes, image.bytes);
    // Saving over it replaces it whole.
    EnvImage other;
    ASSERT_TRUE(SaveImageFile(Path("a.img"), other, error));
    ASSERT_TRUE(LoadImageFile(Path("a.img"), back, error));
    EXPECT_EQ(back.bytes, other.bytes);
}

TEST_F(ImageFiles, AnythingButExactly480BytesIsRefusedWithItsSize) {
    EnvImage image;
    std::string error;
    // One byte short, one byte long, and empty. The first element spells out the pair type so that
    // the plain braces after it can convert to it.
    for (const auto& [size, text] : {std::pair<std::size_t, const char*>{479, "is 479 bytes"},
                                     {481, "is 481 bytes"},
                                     {0, "is 0 bytes"}}) {
        WriteBytes(Path("odd.img"), size);
        EXPECT_FALSE(LoadImageFile(Path("odd.img"), image, error));
        EXPECT_NE(error.find(text), std::string::npos) << error;
        EXPECT_NE(error.find("exactly 480 bytes"), std::string::npos) << error;
    }
    EXPECT_FALSE(LoadImageFile(Path("missing.img"), image, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // Saving does not create missing folders: a path whose parent is absent is an error.
    EXPECT_FALSE(SaveImageFile(Path("no/such/dir.img"), image, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

// An image saved over something that is not a regular file would replace it: as root,
// `read COM5 -o /dev/null` made /dev/null a 0600 file.
TEST_F(ImageFiles, ATargetThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    // The four targets are a device outside the scratch folder and three entries made inside it: a
    // FIFO, a folder and a link to the device. Those three are what the count at the end expects.
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder"));
    std::filesystem::create_symlink("/dev/null", Path("to-null"));
    struct Row {
        const char* name;
        std::string path;
        const char* says;
    };
    const std::vector<Row> rows = {
        {"device node", "/dev/null", "it is a character device"},
        {"link to a device node", Path("to-null"), "it is a character device"},
        {"fifo", Path("fifo"), "it is a FIFO"},
        {"folder", Path("folder"), "it is a folder"},
    };
    const EnvImage image = sim::DefaultImage();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        struct stat before {};
        // stat follows links, so for "to-null" this looks at the device and not at the link. That
        // is why the link itself is checked separately after the loop.
        ASSERT_EQ(stat(row.path.c_str(), &before), 0);
        std::string error;
        EXPECT_FALSE(SaveImageFile(row.path, image, error));
        EXPECT_NE(error.find(row.says), std::string::npos) << error;
        struct stat after {};
        ASSERT_EQ(stat(row.path.c_str(), &after), 0);
        // The mode covers both type and permissions. The inode shows that the path still leads to
        // the same object, which a new file of the same kind moved over it would not.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(Path("to-null")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              3)
        << "no temporary file left behind";
}

TEST_F(ImageFiles, ALinkToARegularFileReplacesTheFileAndKeepsTheLink) {
    WriteBytes(Path("real.img"), 480);
    // The link's target is relative, so it is resolved from the link's folder and not from the
    // working directory. Saving has to follow it: a new file renamed onto current.img itself would
    // replace the link and leave real.img with its filler bytes.
    std::filesystem::create_symlink("real.img", Path("current.img"));
    const EnvImage image = sim::DefaultImage();
    std::string error;
    ASSERT_TRUE(SaveImageFile(Path("current.img"), image, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(Path("current.img")));
    EnvImage back;
    ASSERT_TRUE(LoadImageFile(Path("real.img"), back, error)) << error;
    EXPECT_EQ(back.bytes, image.bytes);
}

// Staged on one thread, put in place on another: what is in place at the end is the image, owner
// only, and nothing else is left in the folder; what cannot be put in place is removed.
TEST_F(ImageFiles, AStagedImageIsPutInPlaceUnderTheSameRulesOrRemoved) {
    EnvImage image = sim::DefaultImage();
    // Each row plays what may happen to the path between staging and commit. The row's name
    // doubles as its file name, so the rows never touch each other's target.
    struct Row {
        const char* name;
        std::function<void(const std::string& path)> meanwhile;  // after staging, before commit
        bool saved;
        const char* says;
    };
    const std::vector<Row> rows = {
        {"new file", [](const std::string&) {}, true, ""},
        {"over a regular file", [this](const std::string& p) { WriteBytes(p, 3); }, true, ""},
        {"a FIFO made meanwhile",
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false,
         "it is a FIFO"},
        {"a folder made meanwhile",
         [](const std::string& p) { std::filesystem::create_directory(p); }, false,
         "it is a folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = Path(row.name);
        // The first argument is where the image goes; the last is the name to use in messages.
        // Staging must succeed in each row, as nothing is at the path yet, and a non-empty temp
        // says that it did.
        StagedImage staged = StageImageFile(path, image, path);
        ASSERT_FALSE(staged.temp.empty()) << staged.error;
        row.meanwhile(path);
        std::string error;
        // The target's type has to be looked at again here, since the FIFO and the folder appeared
        // only after staging.
        EXPECT_EQ(CommitImageFile(staged, path, image, error), row.saved) << error;
        // Rows that succeed have an empty text to look for, which is found in any string, so this
        // line tests only the refusals.
        EXPECT_NE(error.find(row.says), std::string::npos) << error;
        if (row.saved) {
            EnvImage back;
            ASSERT_TRUE(LoadImageFile(path, back, error)) << error;
            EXPECT_EQ(back.bytes, image.bytes);
            struct stat st {};
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
    // Every row leaves exactly one entry: the saved image, or the FIFO or folder that blocked it.
    // With four rows, a fifth entry would be a temporary file that a commit failed to move or
    // remove.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              static_cast<long>(rows.size()))
        << "no temporary file left behind";

    // A folder that is not there: the staging says so, naming the file as it was asked for.
    StagedImage lost = StageImageFile(Path("no/such/x.img"), image, "x.img");
    EXPECT_TRUE(lost.temp.empty());
    EXPECT_NE(lost.error.find("cannot create x.img"), std::string::npos) << lost.error;
    std::string error;
    // Committing a failed staging is allowed: it returns false and passes on the staging error.
    // The target's folder exists this time, so the message can only come from the staged result.
    EXPECT_FALSE(CommitImageFile(lost, Path("x.img"), image, error));
    EXPECT_EQ(error, lost.error);
}

// More images than workers, staged from the event loop's thread while the workers flush: each
// slot holds its own image, and what the saver staged but nobody put in place goes with it.
TEST_F(ImageFiles, TheSaverStagesEveryImageInItsOwnSlot) {
    constexpr std::size_t kImages = 12;
    std::vector<EnvImage> images(kImages, sim::DefaultImage());
    // Byte 100 carries the slot's number, so an image that landed in another slot is caught when
    // it is read back.
    for (std::size_t i = 0; i < kImages; ++i)
        images[i].bytes[100] = static_cast<uint8_t>(i);
    {
        // The saver lives in a block of its own because its destructor is part of the test: it has
        // to run before the folder is counted.
        ImageSaver saver(3);
        for (std::size_t i = 0; i < kImages; ++i) {
            const std::string name = Path("slot") + std::to_string(i);
            saver.Stage(i, name, images[i], name);
        }
        // Results are read only after Finish, when the workers are done with all twelve slots. An
        // index one past the last slot gives null.
        saver.Finish();
        EXPECT_EQ(saver.Result(kImages), nullptr);
        // Only even slots are put in place. Slots 1, 3, 5, 7, 9 and 11 stay staged, and their
        // temporary files belong to the saver.
        for (std::size_t i = 0; i < kImages; i += 2) {
            StagedImage* staged = saver.Result(i);
            ASSERT_NE(staged, nullptr);
            std::string error;
            const std::string name = Path("slot") + std::to_string(i);
            ASSERT_TRUE(CommitImageFile(*staged, name, images[i], error)) << error;
            EnvImage back;
            ASSERT_TRUE(LoadImageFile(name, back, error)) << error;
            EXPECT_EQ(back.bytes, images[i].bytes) << "slot " << i;
        }
    }
    // Six of the twelve images were committed, so six entries may remain. More would mean that the
    // saver left temporary files behind when it was destroyed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                            std::filesystem::directory_iterator()),
              static_cast<long>(kImages / 2))
        << "the odd slots' temporary files are gone with the saver";
}

}  // namespace
}  // namespace cli

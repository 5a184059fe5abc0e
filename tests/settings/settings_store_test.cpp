/*
 * Checks what a settings store loads from an INI file and what it writes back, field by field and
 * as exact text. Each test works in its own temporary directory and shares no state with the
 * others, so their order does not matter. Two tests go through the default file system; the last
 * passes in one that counts its calls, so that the cost of a load can be checked too.
 */
#include "settings_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "faulty_ini_file_system.h"
#include "temp_dir.h"

namespace quenbrix::test {
namespace {

TEST(SettingsStore, MissingFileReadsDefaultsAndTheSaveCreatesItWithSectionsInWriteOrder) {
    TempDir dir;
    const SettingsStore store(dir / "quenbrix.INI", DefaultIniFileSystem());
    const StoredSettings loaded = store.Load();
    EXPECT_EQ(loaded.Position.Top, 40);
    EXPECT_EQ(loaded.Position.Left, 40);
    EXPECT_EQ(loaded.Directories.StartDir, "Default");
    EXPECT_EQ(loaded.Directories.DeCodeToDir, "Default");
    // Must come before the save below, which creates the file.
    EXPECT_TRUE(ListDir(dir.path()).empty()) << "a read created something";

    // The empty third group takes its member defaults, which come out as the 0, Ask and 0 lines.
    store.Save({{-8, 40}, {"Default", "/home/ann/decoded/"}, {}});
    EXPECT_EQ(ReadFile(dir / "quenbrix.INI"),
              "[Position]\nTop=-8\nLeft=40\n\n[Config]\nStartDir=Default\nDeCodeToDir=/home/ann/decoded/\n"
              "KeepLongNames=0\nExistingFiles=Ask\nIncompleteYenc=0\n");
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"quenbrix.INI"});
    // A second store on the same path has only the file to take its values from.
    const StoredSettings reloaded = SettingsStore(dir / "quenbrix.INI", DefaultIniFileSystem()).Load();
    EXPECT_EQ(reloaded.Position.Top, -8);
    EXPECT_EQ(reloaded.Directories.DeCodeToDir, "/home/ann/decoded/");
}

// A coordinate beyond 16 bits cannot place a window: it gives the default, and costs no other value.
TEST(SettingsStore, ACoordinateOutside16BitsGivesItsDefaultAlone) {
    struct Case {
        const char* top;
        std::int32_t loaded;
    };
    // Both edges of the range and their neighbours. $ marks hexadecimal: $FFFF is 65535, not -1,
    // so it gives 40, while -$8000 is exactly -32768 and is kept.
    const Case cases[] = {
        {"32767", 32767}, {"32768", 40}, {"-32768", -32768},
        {"-32769", 40},   {"$FFFF", 40}, {"-$8000", -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        TempDir dir;
        WriteFile(dir / "q.INI",
                  std::string("[Position]\nTop=") + c.top + "\nLeft=-7\n[Config]\nStartDir=/srv/\n");
        const StoredSettings loaded = SettingsStore(dir / "q.INI", DefaultIniFileSystem()).Load();
        EXPECT_EQ(loaded.Position.Top, c.loaded);
        EXPECT_EQ(loaded.Position.Left, -7);
        EXPECT_EQ(loaded.Directories.StartDir, "/srv/");
        EXPECT_EQ(loaded.Directories.DeCodeToDir, "Default");
    }
}

// Reading the file once per key made a settings file of many megabytes take seconds, and as many
// times its size in memory, before the window could show.
TEST(SettingsStore, LoadReadsTheFileOnceForAllItsKeys) {
    TempDir dir;
    WriteFile(dir / "q.INI",
              std::string(100000, '\n') + "[Config]\nDeCodeToDir=/out/\n[Position]\nLeft=3\nTop=4\n");
    FaultyIniFileSystem files;
    const StoredSettings loaded = SettingsStore(dir / "q.INI", files).Load();
    EXPECT_EQ(files.Calls(IniOp::Read), 1);
    // The one read is the only file operation of the load, even with StartDir missing from the
    // file.
    EXPECT_EQ(files.AllCalls(), 1);
    EXPECT_EQ(loaded.Position.Top, 4);
    EXPECT_EQ(loaded.Position.Left, 3);
    EXPECT_EQ(loaded.Directories.StartDir, "Default");
    EXPECT_EQ(loaded.Directories.DeCodeToDir, "/out/");
}

}  // namespace
}  // namespace quenbrix::test

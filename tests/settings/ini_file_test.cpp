#include "ini_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "faulty_ini_file_system.h"
#include "settings_store.h"
#include "temp_dir.h"

namespace quenbrix::test {
namespace {

mode_t PermissionsOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST(StrToIntDef, AcceptsDecimalAndHexAndGivesTheDefaultForAnythingElse) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"0x20", 32},
        {"0X20", 32},
        {"$20", 32},
        {"$aB", 171},
        {"-8", -8},
        {"+7", 7},
        {"  12", 12},
        {"\t12", 12},
        {"-$20", -32},
        {"abc", 40},
        {"", 40},
        {"   ", 40},
        {"12px", 40},
        {"12 ", 40},
        {"1 2", 40},
        {"+", 40},
        {"-", 40},
        {"$", 40},
        {"0x", 40},
        {"+-1", 40},
        {"$-1", 40},
        {"0x-1", 40},
        {" 0x20", 40},  // "0x" counts only as the very first characters
        {"-0x20", 40},
        {"2147483647", INT32_MAX},
        {"2147483648", 40},
        {"-2147483648", INT32_MIN},
        {"-2147483649", 40},
        {"99999999999999999999999", 40},
        {"000000000000000000012", 12},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$7FFFFFFF", INT32_MAX},
        {"$0000000020", 32},
        {"$100000000", 40},
        {"0x1FFFFFFFF", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(StrToIntDef(c.text, 40), c.expected);
    }
}

TEST(TIniFile, ReadsValuesAsThePresentLinesGiveThem) {
    TempDir dir;
    WriteFile(dir / "q.INI",
              "Stray=before any section\n"
              "; Top=1 in a comment\n"
              "[position]\n"
              "  TOP = 0x20  \n"
              "Left=12px\n"
              "[Config]\n"
              "StartDir=\n"
              "DeCodeToDir=default\n"
              "Quoted=\"  padded  \"\n"
              "Equals=a=b\n"
              "#Hidden=1\n"
              "Text without equals\n"
              "[ Extra ] trailing words\n"
              "Key=first\n"
              "Key=second\n"
              "[config]\n"
              "Late=in a second Config section\n"
              // Runs of blank lines of every kind, and names after blanks at a line's start.
              " \t\r\n\n\r\n\r\r\n   [Blanks]\n\r\n \t Indented = yes\r\n\n\t\nAfterTab=1");
    const TIniFile ini(dir / "q.INI", DefaultIniFileSystem());
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Position", "Top", "0x20"},  // names match in any case; blanks around name and value drop
        {"Config", "StartDir", ""},   // present but empty is not the default
        {"Config", "DeCodeToDir", "default"},
        {"CONFIG", "quoted", "  padded  "},
        {"Config", "Equals", "a=b"},
        {"Config", "Hidden", "(default)"},  // commented out
        {"Config", "#Hidden", "(default)"},
        {"Config", "Late", "in a second Config section"},
        {"Extra", "Key", "first"},
        {"Config", "Key", "(default)"},  // belongs to another section
        {"Missing", "Top", "(default)"},
        {"Position", "Stray", "(default)"},
        {"", "Stray", "(default)"},
        {"Position", "Missing", "(default)"},
        {"blanks", "indented", "yes"},
        {"Blanks", "AfterTab", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "(default)"), c.expected);
    }
    EXPECT_EQ(ini.ReadInteger("Position", "Top", 40), 32);
    EXPECT_EQ(ini.ReadInteger("Position", "Left", 40), 40);
    EXPECT_EQ(ini.ReadInteger("Config", "StartDir", 40), 40);
}

TEST(TIniFile, EveryValueReadsBackExactlyAsWritten) {
    TempDir dir;
    TIniFile ini(dir / "q.INI", DefaultIniFileSystem());
    const std::string values[] = {
        std::string(255, 'd'),
        std::string(1000, 'e') + "/",
        " leading blank",
        "trailing blank ",
        "  both  ",
        "\ttab\t",
        " ",
        "\"quoted\"",
        "\" half",
        "\"",
        "\"\"",
        "",
        "/path with spaces/and=equals;and#hash/",
        "[not a section]",
        std::string("nul\0inside", 10),
        "Default",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE("value \"" + value.substr(0, 40) + "\"");
        ini.WriteString("Config", "StartDir", value);
        EXPECT_EQ(
            TIniFile(dir / "q.INI", DefaultIniFileSystem()).ReadString("Config", "StartDir", "(default)"),
            value);
    }
    // Every write replaced the one line.
    EXPECT_EQ(ReadFile(dir / "q.INI"), "[Config]\nStartDir=Default\n");
}

TEST(TIniFile, WriteChangesOnlyTheKeysLineAndKeepsEveryOtherByte) {
    TempDir dir;
    const std::string head =
        "; Quenbrix settings, edited by hand\n"
        "\n"
        "[Window]\n"
        "Maximised=1\n"
        "[position]\n"
        " \t top = 1   ; not a comment, part of the value\n";
    const std::string middle =
        "\n"
        "; about the next section\n"
        "[Mine]\n"
        "Colour = dark  \n"
        "Odd line\n";
    const std::string tail = "last=line without end";
    WriteFile(dir / "q.INI", head + middle + tail);

    SettingsStore(dir / "q.INI", DefaultIniFileSystem()).Save({{-8, 40}, {"Default", "Default"}, {}});

    EXPECT_EQ(ReadFile(dir / "q.INI"),
              "; Quenbrix settings, edited by hand\n"
              "\n"
              "[Window]\n"
              "Maximised=1\n"
              "[position]\n"
              "Top=-8\n"
              "Left=40\n" +
                  middle + tail +
                  "\n"
                  "\n"
                  "[Config]\n"
                  "StartDir=Default\n"
                  "DeCodeToDir=Default\n"
                  "KeepLongNames=0\n"
                  "ExistingFiles=Ask\n"
                  "IncompleteYenc=0\n");
}

TEST(TIniFile, CrLfFileReadsWithoutCrAndKeepsItsLineEndsOnWrite) {
    TempDir dir;
    WriteFile(dir / "q.INI", "[Position]\r\nTop=5\r\n; note\r\n\r\n[Config]\r\nStartDir=/data/\r\n");
    TIniFile ini(dir / "q.INI", DefaultIniFileSystem());
    EXPECT_EQ(ini.ReadInteger("Position", "Top", 40), 5);
    EXPECT_EQ(ini.ReadString("Config", "StartDir", "Default"), "/data/");

    ini.WriteInteger("Position", "Top", 9);
    ini.WriteInteger("Position", "Left", 7);
    EXPECT_EQ(ReadFile(dir / "q.INI"),
              "[Position]\r\nTop=9\r\nLeft=7\n; note\r\n\r\n[Config]\r\nStartDir=/data/\r\n");
}

TEST(TIniFile, ReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    TempDir dir;
    WriteFile(dir / "old.INI", "[Position]\nTop=1\n");
    ASSERT_EQ(::chmod((dir / "old.INI").c_str(), 0640), 0);
    TIniFile(dir / "old.INI", DefaultIniFileSystem()).WriteInteger("Position", "Top", 2);
    EXPECT_EQ(PermissionsOf(dir / "old.INI"), 0640u);

    const mode_t oldMask = ::umask(027);
    TIniFile(dir / "new.INI", DefaultIniFileSystem()).WriteInteger("Position", "Top", 2);
    ::umask(oldMask);
    EXPECT_EQ(PermissionsOf(dir / "new.INI"), 0640u);
}

// Someone who can write to the directory plants a link (or a directory) at the temporary name just
// before it is created: the write must neither follow it nor remove it, and still succeed.
TEST(TIniFile, PlantedTemporaryNameIsNeverFollowed) {
    for (const bool plantDirectory : {false, true}) {
        SCOPED_TRACE(plantDirectory ? "directory planted" : "symbolic link planted");
        TempDir dir;
        WriteFile(dir / "victim", "precious");
        WriteFile(dir / "q.INI", "[Position]\nTop=1\n");
        FaultyIniFileSystem files;
        files.beforeCreate = [&](const std::string& tempName) {
            if (files.createdNames.size() == 1) {
                ASSERT_EQ(plantDirectory ? ::mkdir(tempName.c_str(), 0700)
                                         : ::symlink((dir / "victim").c_str(), tempName.c_str()),
                          0);
            }
        };
        TIniFile(dir / "q.INI", files).WriteInteger("Position", "Top", 2);
        ASSERT_EQ(files.createdNames.size(), 2u);
        EXPECT_NE(files.createdNames[0], files.createdNames[1]);
        EXPECT_EQ(files.createdNames[0].rfind(dir.path(), 0), 0u) << "temporary file outside the directory";
        EXPECT_EQ(ReadFile(dir / "victim"), "precious");
        EXPECT_TRUE(Exists(files.createdNames[0])) << "removed what someone else planted";
        EXPECT_EQ(ReadFile(dir / "q.INI"), "[Position]\nTop=2\n");
    }
}

TEST(TIniFile, FailedWriteThrowsTheMessageAndLeavesTheOldFileAndNoTemporaryFile) {
    const std::string old = "; hand-made\r\n[Position]\r\nTop=1\r\n";
    enum class Before { NoFile, OldFile, DirectoryAtPath, FileAtDirectory };
    struct Case {
        const char* name;
        const char* fileName;  // in the test directory
        Before before;
        IniOp failing;  // kCount: no injected fault
        std::string value;
    };
    const Case cases[] = {
        {"directory cannot be made", "missing/deeper/q.INI", Before::NoFile, IniOp::MakeDirectory, "5"},
        {"a file where the directory should be", "plain/q.INI", Before::FileAtDirectory, IniOp::kCount, "5"},
        {"directory at the file's path", "q.INI", Before::DirectoryAtPath, IniOp::kCount, "5"},
        {"old file unreadable", "q.INI", Before::OldFile, IniOp::Read, "5"},
        {"temporary file not created", "q.INI", Before::OldFile, IniOp::Create, "5"},
        {"write fails", "q.INI", Before::OldFile, IniOp::Write, "5"},
        {"flush fails", "q.INI", Before::OldFile, IniOp::Flush, "5"},
        {"close fails", "q.INI", Before::OldFile, IniOp::Close, "5"},
        {"rename fails", "q.INI", Before::OldFile, IniOp::Rename, "5"},
        {"value would add lines", "q.INI", Before::OldFile, IniOp::kCount, "5\n[Position]\nTop=9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / c.fileName;
        if (c.before == Before::OldFile) {
            WriteFile(path, old);
        } else if (c.before == Before::DirectoryAtPath) {
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        } else if (c.before == Before::FileAtDirectory) {
            WriteFile(dir / "plain", "a file");
        }
        const std::vector<std::string> entriesBefore = ListDir(dir.path());
        FaultyIniFileSystem files;
        if (c.failing != IniOp::kCount) {
            files.FailNth(c.failing, 1);
        }
        TIniFile ini(path, files);
        try {
            ini.WriteString("Position", "Top", c.value);
            ADD_FAILURE() << "no error";
        } catch (const IniWriteError& error) {
            EXPECT_STREQ(error.what(), ("Unable to write to " + path).c_str());
        }
        EXPECT_EQ(ListDir(dir.path()), entriesBefore);
        if (c.before == Before::OldFile) {
            EXPECT_EQ(ReadFile(path), old);
            // Once the fault has passed, the same object writes.
            ini.WriteString("Position", "Top", "5");
            EXPECT_EQ(ReadFile(path), "; hand-made\r\n[Position]\r\nTop=5\r\n");
        }
    }
}

// A read-only file is the user's way of keeping their settings: the save fails as a failed write does.
// Root may write any file, so the test is on the permission bits, not on what the system allows.
TEST(TIniFile, AFileWithoutAnyWriteBitIsNotReplaced) {
    struct Case {
        mode_t mode;
        bool replaced;
    };
    const Case cases[] = {{0444, false}, {0400, false}, {0555, false}, {0000, false},
                          {0644, true},  {0600, true},  {0464, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode));
        TempDir dir;
        const std::string path = dir / "q.INI";
        WriteFile(path, "[Position]\nTop=1\n");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        std::string error;
        try {
            TIniFile(path, DefaultIniFileSystem()).WriteInteger("Position", "Top", 2);
        } catch (const IniWriteError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.replaced ? "" : "Unable to write to " + path);
        EXPECT_EQ(ReadFile(path), c.replaced ? "[Position]\nTop=2\n" : "[Position]\nTop=1\n");
        EXPECT_EQ(PermissionsOf(path), c.mode);
        EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"q.INI"});
    }
}

struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool operator==(const Ownership&) const = default;
};

Ownership OwnershipOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// The replacement is a new file, made by whoever saves: it must be given the old file's owner, group
// and mode, or not be put in place at all. Root saving a user's file must leave it the user's (or the
// user could no longer read it); a user who may write a file only through its mode or the directory
// cannot give the new file away, so such a file is not replaced. Needs root to act as the other users.
TEST(TIniFile, AReplacedFileKeepsItsOwnerGroupAndModeOrIsNotReplaced) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    constexpr uid_t kRoot = 0;
    constexpr uid_t kNobody = 65534;
    constexpr uid_t kAnn = 12345;  // no such user: only the number matters
    struct Case {
        const char* name;
        uid_t saver;
        Ownership before;
        bool replaced;
    };
    const Case cases[] = {
        {"root saves a user's file", kRoot, {kAnn, 23456, 0640}, true},
        {"root saves a file of its own", kRoot, {kRoot, kRoot, 0600}, true},
        {"a user saves a file of their own", kNobody, {kNobody, kNobody, 0604}, true},
        {"a user may not write root's file", kNobody, {kRoot, kRoot, 0644}, false},
        {"a user may write root's file but cannot keep its owner", kNobody, {kRoot, kRoot, 0666}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        const std::string path = dir / "q.INI";
        WriteFile(path, "[Position]\nTop=1\n");
        ASSERT_EQ(::chown(path.c_str(), c.before.owner, c.before.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.before.mode), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (c.saver != kRoot && (::setgid(c.saver) != 0 || ::setuid(c.saver) != 0)) {
                ::_exit(3);
            }
            try {
                TIniFile(path, DefaultIniFileSystem()).WriteInteger("Position", "Top", 2);
            } catch (const IniWriteError&) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.replaced ? 0 : 2);
        EXPECT_EQ(ReadFile(path), c.replaced ? "[Position]\nTop=2\n" : "[Position]\nTop=1\n");
        EXPECT_TRUE(OwnershipOf(path) == c.before);
        EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"q.INI"});
    }
}

// The rename would part a file's names: the settings name would get the new contents and every other
// name keep the old ones. Such a file is left whole, as a file that cannot be written is.
TEST(TIniFile, AFileWithSeveralNamesIsNotReplaced) {
    TempDir dir;
    const std::string path = dir / "q.INI";
    WriteFile(path, "[Position]\nTop=1\n");
    ASSERT_EQ(::link(path.c_str(), (dir / "other-name").c_str()), 0);
    ASSERT_EQ(::symlink("q.INI", (dir / "via-link").c_str()), 0);
    for (const char* name : {"q.INI", "via-link"}) {
        SCOPED_TRACE(name);
        try {
            TIniFile(dir / name, DefaultIniFileSystem()).WriteInteger("Position", "Top", 2);
            ADD_FAILURE() << "no error";
        } catch (const IniWriteError& error) {
            EXPECT_EQ(error.what(), "Unable to write to " + (dir / name));
        }
        struct stat settings {};
        struct stat other {};
        ASSERT_EQ(::stat(path.c_str(), &settings), 0);
        ASSERT_EQ(::stat((dir / "other-name").c_str(), &other), 0);
        EXPECT_EQ(settings.st_ino, other.st_ino) << "the names were parted";
        EXPECT_EQ(ReadFile(path), "[Position]\nTop=1\n");
        EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"other-name", "q.INI", "via-link"}));
    }
    // Once it has one name again, it is saved as any file is.
    ASSERT_EQ(::unlink((dir / "other-name").c_str()), 0);
    TIniFile(path, DefaultIniFileSystem()).WriteInteger("Position", "Top", 2);
    EXPECT_EQ(ReadFile(path), "[Position]\nTop=2\n");
}

// A new user has no configuration directory yet: the first save makes every missing directory above
// the file, private as the XDG rules ask, and leaves the modes of those that were there alone. A read
// makes nothing.
TEST(TIniFile, TheFirstSaveMakesTheMissingDirectoriesPrivate) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "home").c_str(), 0755), 0);
    const std::string path = dir / "home/.config/quenbrix/quenbrix.INI";
    EXPECT_EQ(TIniFile(path, DefaultIniFileSystem()).ReadString("Position", "Top", "none"), "none");
    EXPECT_EQ(ListDir(dir / "home"), std::vector<std::string>{});

    const mode_t oldMask = ::umask(022);
    TIniFile(path, DefaultIniFileSystem()).WriteInteger("Position", "Top", 2);
    ::umask(oldMask);
    EXPECT_EQ(ReadFile(path), "[Position]\nTop=2\n");
    EXPECT_EQ(PermissionsOf(dir / "home/.config"), 0700u);
    EXPECT_EQ(PermissionsOf(dir / "home/.config/quenbrix"), 0700u);
    EXPECT_EQ(PermissionsOf(dir / "home"), 0755u);
    EXPECT_EQ(ListDir(dir / "home/.config/quenbrix"), std::vector<std::string>{"quenbrix.INI"});
}

// A settings file kept elsewhere through a link: the link stays, the file it leads to gets the value,
// and the temporary file is made beside that file, where the rename can be atomic.
TEST(TIniFile, ASymbolicLinkIsWrittenThroughAndKept) {
    struct Case {
        const char* name;
        // Links to make, in order, each as name and link text; "q.INI" is the settings file.
        std::vector<std::pair<const char*, const char*>> links;
        const char* target;  // the file that must get the value, in the test directory
        bool targetExists;
    };
    const Case cases[] = {
        {"absolute link", {{"q.INI", "ABS/real/q.INI"}}, "real/q.INI", true},
        {"relative link", {{"q.INI", "real/settings.ini"}}, "real/settings.ini", true},
        {"link to a link", {{"q.INI", "hop"}, {"hop", "real/q.INI"}}, "real/q.INI", true},
        {"link into a linked directory's parent", {{"q.INI", "real/../real/q.INI"}}, "real/q.INI", true},
        {"dangling link", {{"q.INI", "real/new.INI"}}, "real/new.INI", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
        const std::string target = dir / c.target;
        if (c.targetExists) {
            WriteFile(target, "; mine\n[Position]\nTop=1\n");
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }
        std::vector<std::pair<std::string, std::string>> made;
        for (const auto& [name, text] : c.links) {
            std::string linkText = text;
            if (linkText.rfind("ABS/", 0) == 0) {
                linkText = dir / linkText.substr(4);
            }
            ASSERT_EQ(::symlink(linkText.c_str(), (dir / name).c_str()), 0);
            made.emplace_back(dir / name, linkText);
        }
        FaultyIniFileSystem files;
        TIniFile(dir / "q.INI", files).WriteInteger("Position", "Top", 2);

        EXPECT_EQ(ReadFile(target), c.targetExists ? "; mine\n[Position]\nTop=2\n" : "[Position]\nTop=2\n");
        if (c.targetExists) {
            EXPECT_EQ(PermissionsOf(target), 0640u);
        }
        for (const auto& [link, text] : made) {
            std::string kept;
            EXPECT_EQ(PosixIniFileSystem().ReadLink(link, kept), 0) << link << " is no longer a link";
            EXPECT_EQ(kept, text);
        }
        ASSERT_EQ(files.createdNames.size(), 1u);
        EXPECT_EQ(files.createdNames[0].rfind(dir / "real/.", 0), 0u) << files.createdNames[0];
        EXPECT_EQ(ListDir(dir / "real").size(), 1u) << "a temporary file was left";
    }
}

TEST(TIniFile, ALinkLoopFailsAndChangesNothing) {
    TempDir dir;
    ASSERT_EQ(::symlink("b", (dir / "q.INI").c_str()), 0);
    ASSERT_EQ(::symlink("q.INI", (dir / "b").c_str()), 0);
    try {
        TIniFile(dir / "q.INI", DefaultIniFileSystem()).WriteInteger("Position", "Top", 2);
        ADD_FAILURE() << "no error";
    } catch (const IniWriteError& error) {
        EXPECT_EQ(error.what(), "Unable to write to " + (dir / "q.INI"));
    }
    EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"b", "q.INI"}));
}

// A save killed before its rename leaves its temporary file; the next save removes such files, and
// nothing else: no other name, no file that another save is writing (it holds the lock), no link or
// directory that only looks like one.
TEST(TIniFile, AWriteRemovesOnlyTheUnusedTemporariesOfItsOwnFile) {
    TempDir dir;
    WriteFile(dir / "q.INI", "[Position]\nTop=1\n");
    WriteFile(dir / "victim", "precious");
    const std::vector<std::string> leftOver = {".q.INI.AbCdEfGh12", ".q.INI.0000000000"};
    const std::vector<std::string> kept = {
        ".q.INI.AbCdEfGh1",    // one letter short
        ".q.INI.AbCdEfGh123",  // one too many
        ".q.INI.AbCdEfGh1-",   // not one of the letters
        ".Q.INI.AbCdEfGh12",   // another file's
        "q.INI.AbCdEfGh12",    // not hidden
        ".q.INI.InUseByASav",  // being written by a save that holds its lock
        ".q.INI.ADirectory",   // a directory
        ".q.INI.LinkToFile",   // a link, to a file that must survive
    };
    for (const std::string& name : leftOver) {
        WriteFile(dir / name, "half a save");
    }
    for (const std::string& name : kept) {
        if (name == ".q.INI.ADirectory") {
            ASSERT_EQ(::mkdir((dir / name).c_str(), 0700), 0);
        } else if (name == ".q.INI.LinkToFile") {
            ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / name).c_str()), 0);
        } else {
            WriteFile(dir / name, "someone's");
        }
    }
    const int inUse = ::open((dir / ".q.INI.InUseByASav").c_str(), O_RDONLY);
    ASSERT_GE(inUse, 0);
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);

    TIniFile(dir / "q.INI", DefaultIniFileSystem()).WriteInteger("Position", "Top", 2);
    ::close(inUse);

    EXPECT_EQ(ReadFile(dir / "q.INI"), "[Position]\nTop=2\n");
    std::vector<std::string> expected = kept;
    expected.push_back("q.INI");
    expected.push_back("victim");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDir(dir.path()), expected);
    EXPECT_EQ(ReadFile(dir / "victim"), "precious");
}

// Without the lock, one save's tidying up could take away the file another save is writing.
TEST(PosixIniFileSystem, ACreatedFileIsInUseUntilItIsClosed) {
    TempDir dir;
    PosixIniFileSystem files;
    const int fd = files.CreateNew(dir / ".q.INI.AbCdEfGh12", std::nullopt);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(files.RemoveIfUnused(dir / ".q.INI.AbCdEfGh12"));
    EXPECT_TRUE(Exists(dir / ".q.INI.AbCdEfGh12"));
    EXPECT_TRUE(files.Close(fd));
    EXPECT_TRUE(files.RemoveIfUnused(dir / ".q.INI.AbCdEfGh12"));
    EXPECT_FALSE(Exists(dir / ".q.INI.AbCdEfGh12"));
}

// Several values are one replacement: one that cannot be stored, even the last, stops all of them.
TEST(TIniFile, WriteValuesWritesAllOrNone) {
    TempDir dir;
    const std::string path = dir / "q.INI";
    WriteFile(path, "[Position]\nTop=1\nLeft=2\n");
    TIniFile ini(path, DefaultIniFileSystem());
    EXPECT_THROW(ini.WriteValues(
                     {{"Position", "Top", "5"}, {"Position", "Left", "6"}, {"Config", "StartDir", "a\nb"}}),
                 IniWriteError);
    EXPECT_EQ(ReadFile(path), "[Position]\nTop=1\nLeft=2\n");
    ini.WriteValues({{"Position", "Top", "5"}, {"Position", "Left", "6"}, {"Config", "StartDir", "/a/"}});
    EXPECT_EQ(ReadFile(path), "[Position]\nTop=5\nLeft=6\n\n[Config]\nStartDir=/a/\n");
}

// One write of several values edits the file in one pass; it must give exactly what writing them one
// after the other gives, wherever the keys are: replaced, added to a section (at its first occurrence,
// several after the same line), in new sections, named twice, after a last line without its LF.
TEST(TIniFile, SeveralValuesInOneWriteGiveWhatOneWriteEachGives) {
    const std::string files[] = {
        "",
        "[Position]\nTop=1\nLeft=2\n",
        "[position]\r\ntop = 1\r\n\r\n[Config]\r\nStartDir=/a/\r\n",
        "; notes\n[Position]\nOther=1\n[Config]\nX=1\n[Position]\nLeft=9\n[User]\nkeep=me",
        "[Position]",
        "[Position]\r",
        "text without sections\r",
        "[Config]\nStartDir=/a/\n\n  \t\n",
        "Top=stray before any section\n[Config]\n[Position]\n",
    };
    const std::vector<IniValue> values = {
        {"Position", "Top", "5"},
        {"Config", "DeCodeToDir", "/out/"},
        {"Position", "Left", "-7"},
        {"New", "A", " padded "},
        {"Config", "StartDir", "Default"},
        {"position", "TOP", "6"},
        {"Newer", "B", "1"},
        {"NEW", "C", "2"},
        {"Config", "StartDir", "/last/"},
    };
    for (const std::string& file : files) {
        SCOPED_TRACE("file \"" + file + "\"");
        TempDir dir;
        WriteFile(dir / "all.INI", file);
        WriteFile(dir / "each.INI", file);
        TIniFile(dir / "all.INI", DefaultIniFileSystem()).WriteValues(values);
        TIniFile each(dir / "each.INI", DefaultIniFileSystem());
        for (const IniValue& value : values) {
            each.WriteString(value.section, value.key, value.text);
        }
        EXPECT_EQ(ReadFile(dir / "all.INI"), ReadFile(dir / "each.INI"));
        EXPECT_EQ(TIniFile(dir / "all.INI", DefaultIniFileSystem()).ReadString("Position", "Top", ""), "6");
        EXPECT_EQ(TIniFile(dir / "all.INI", DefaultIniFileSystem()).ReadString("Config", "StartDir", ""),
                  "/last/");
    }
}

TEST(IniFileName, TakesTheExecutablesNameUpToItsFirstDot) {
    struct Case {
        const char* executable;
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/quenbrix/bin/quenbrix", "/opt/quenbrix/bin/quenbrix.INI"},
        {"/tools/QUENBRIX.EXE", "/tools/QUENBRIX.INI"},
        {"/tools/QUENBRIX.NEW.EXE", "/tools/QUENBRIX.INI"},
        {"/home/ann/v1.2/quenbrix", "/home/ann/v1.2/quenbrix.INI"},  // a dot in the directory is no cut
        {"quenbrix", "quenbrix.INI"},
        {"/quenbrix", "/quenbrix.INI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(IniFileName(c.executable), c.expected);
    }
}

}  // namespace
}  // namespace quenbrix::test

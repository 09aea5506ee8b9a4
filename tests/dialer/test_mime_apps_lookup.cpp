// Desktop associations (XDG): POSIX only.
#ifndef _WIN32

#include "dialer/MimeAppsLookup.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace tellaro;
using tellaro::test::TempFolder;

namespace {

namespace fs = std::filesystem;

// The MIME type under which desktops register a handler for tel: links. It is the key in the
// association lists and an item in an entry's MimeType line.
constexpr const char* Tel = "x-scheme-handler/tel";

// A desktop laid out in a temporary folder: the user's and the system's
// configuration and data folders, and a folder of programs on the path.
class MimeAppsLookupTest : public ::testing::Test
{
protected:
    // Writes a file under the folder, making its folders.
    void Put(const std::string& name, const std::string& text)
    {
        fs::create_directories(fs::path(folder.File(name)).parent_path());
        folder.Write(name, text);
    }

    // A program on the path, and a desktop entry that starts it and lists
    // the MIME types given.
    void App(const std::string& entry, const std::string& mimeTypes, const std::string& extra = {})
    {
        Put(entry,
            "[Desktop Entry]\nType=Application\nName=Phone\nExec=phone %u\nMimeType=" + mimeTypes + "\n"
                + extra);
    }

    std::optional<std::string> Lookup(std::vector<std::string> desktops = {})
    {
        // The user's folders stand before the system's because the order gives the precedence. The
        // first folder of the path does not exist, so each lookup that searches the path also
        // shows that a missing folder is passed over. A new MimeAppsLookup is built each time, so
        // files changed between two lookups are seen.
        MimeAppsLookup::Folders folders {
            { folder.File("user-config"), folder.File("system-config") },
            { folder.File("user-data"), folder.File("system-data") },
            std::move(desktops),
            { folder.File("missing-bin"), folder.File("bin") },
        };
        return MimeAppsLookup(folders).DefaultApplication(Tel);
    }

    void SetUp() override
    {
        Put("bin/phone", "#!/bin/sh\n");
        // A newly written file has no execute permission, so it is given here. The second program
        // is left without it, to stand for a file that is on the path but cannot be run.
        fs::permissions(folder.File("bin/phone"), fs::perms::owner_all);
        Put("bin/not-executable", "");
    }

    TempFolder folder;
};

struct Case
{
    const char* what;
    // Names relative to the temporary folder, each with the text of the file. The first part of a
    // name, such as user-config, decides which of the four folders it belongs to.
    std::vector<std::pair<std::string, std::string>> files;
    // The current desktop's names in lower case, as they begin the name of a list: "gnome" for
    // gnome-mimeapps.list.
    std::vector<std::string> desktops;
    // The desktop file ID expected, not a path. No value means that no application may be found.
    std::optional<std::string> found;
};

// Can be started but claims no type, so it is found only when an association list names it.
const char* const PlainEntry = "[Desktop Entry]\nType=Application\nName=Phone\nExec=phone %u\n";
// Claims tel itself, so it is found without a list.
const char* const TelEntry
    = "[Desktop Entry]\nType=Application\nName=Phone\nExec=phone %u\nMimeType=x-scheme-handler/tel;\n";

// The cases together fix the order of the search. Defaults named in the lists come first: the
// user's configuration before the system's, configuration before data folders, and a current
// desktop's own list before the common one. Without a usable default, added associations and the
// entries that claim the type are considered, less those removed. A candidate counts only if it is
// an application, is not hidden and has a program that can be run; otherwise the search goes on to
// the next.
TEST_F(MimeAppsLookupTest, FindsTheApplicationTheDesktopWouldStart)
{
    // Three rules are easy to break. An ID is the path below applications with the slashes turned
    // into hyphens, so vendor/calls.desktop is vendor-calls.desktop. A user's entry replaces the
    // system's of the same ID altogether, so a hidden one leaves nothing to find, even though the
    // system's entry would do. A removal in a system list does not reach the user's own entries,
    // while one in the user's list does reach the system's.
    const Case cases[] = {
        { "nothing registered", {}, {}, std::nullopt },
        { "an installed application lists tel", { { "system-data/applications/calls.desktop", TelEntry } },
            {}, "calls.desktop" },
        { "listed among other types, with blanks",
            { { "system-data/applications/calls.desktop",
                std::string(PlainEntry) + "MimeType = x-scheme-handler/sip; x-scheme-handler/tel ;\n" } },
            {}, "calls.desktop" },
        { "only other types",
            { { "system-data/applications/calls.desktop",
                std::string(PlainEntry) + "MimeType=x-scheme-handler/sip;\n" } },
            {}, std::nullopt },
        { "the MimeType of another group does not count",
            { { "system-data/applications/calls.desktop",
                std::string(PlainEntry) + "[Desktop Action dial]\nMimeType=x-scheme-handler/tel;\n" } },
            {}, std::nullopt },
        { "the user's default wins over an application listing tel",
            { { "system-data/applications/a.desktop", TelEntry },
                { "user-data/applications/z.desktop", PlainEntry },
                { "user-config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=z.desktop\n" } },
            {}, "z.desktop" },
        { "a default in the system's configuration",
            { { "system-data/applications/a.desktop", TelEntry },
                { "system-data/applications/z.desktop", PlainEntry },
                { "system-config/mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/tel=z.desktop;\n" } },
            {}, "z.desktop" },
        { "the user's configuration before the system's",
            { { "system-data/applications/a.desktop", PlainEntry },
                { "system-data/applications/b.desktop", PlainEntry },
                { "system-config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=a.desktop\n" },
                { "user-config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=b.desktop\n" } },
            {}, "b.desktop" },
        { "the first installed of a default's list",
            { { "system-data/applications/b.desktop", PlainEntry },
                { "user-config/mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/tel=gone.desktop;b.desktop;\n" } },
            {}, "b.desktop" },
        { "a default that is not installed passes to the next list",
            { { "system-data/applications/b.desktop", PlainEntry },
                { "user-config/mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/tel=gone.desktop\n" },
                { "system-data/applications/mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/tel=b.desktop\n" } },
            {}, "b.desktop" },
        { "a default that is not installed, and nothing else",
            { { "user-config/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/tel=gone.desktop\n" } },
            {}, std::nullopt },
        { "a default in another group does not count",
            { { "system-data/applications/b.desktop", PlainEntry },
                { "user-config/mimeapps.list",
                    "[Added Associations]\nx-scheme-handler/sip=b.desktop\n"
                    "[Default Applications]\nx-scheme-handler/sip=b.desktop\n" } },
            {}, std::nullopt },
        { "the current desktop's list before the common one",
            { { "system-data/applications/a.desktop", PlainEntry },
                { "system-data/applications/b.desktop", PlainEntry },
                { "user-config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=a.desktop\n" },
                { "user-config/gnome-mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/tel=b.desktop\n" } },
            { "gnome" }, "b.desktop" },
        { "another desktop's list does not count",
            { { "system-data/applications/a.desktop", PlainEntry },
                { "system-data/applications/b.desktop", PlainEntry },
                { "user-config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=a.desktop\n" },
                { "user-config/kde-mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/tel=b.desktop\n" } },
            { "gnome" }, "a.desktop" },
        { "an added association",
            { { "system-data/applications/b.desktop", PlainEntry },
                { "user-config/mimeapps.list", "[Added Associations]\nx-scheme-handler/tel=b.desktop;\n" } },
            {}, "b.desktop" },
        { "a removed association",
            { { "system-data/applications/calls.desktop", TelEntry },
                { "user-config/mimeapps.list",
                    "[Removed Associations]\nx-scheme-handler/tel=calls.desktop;\n" } },
            {}, std::nullopt },
        { "a removed association leaves the others",
            { { "system-data/applications/calls.desktop", TelEntry },
                { "system-data/applications/other.desktop", TelEntry },
                { "user-config/mimeapps.list",
                    "[Removed Associations]\nx-scheme-handler/tel=calls.desktop;\n" } },
            {}, "other.desktop" },
        { "a system association does not remove the user's own",
            { { "user-data/applications/calls.desktop", TelEntry },
                { "system-data/applications/mimeapps.list",
                    "[Removed Associations]\nx-scheme-handler/tel=calls.desktop;\n" } },
            {}, "calls.desktop" },
        { "an entry in a subfolder has the folder's name in its ID",
            { { "system-data/applications/vendor/calls.desktop", TelEntry } }, {}, "vendor-calls.desktop" },
        { "a default names an entry in a subfolder",
            { { "system-data/applications/vendor/calls.desktop", PlainEntry },
                { "user-config/mimeapps.list",
                    "[Default Applications]\nx-scheme-handler/tel=vendor-calls.desktop\n" } },
            {}, "vendor-calls.desktop" },
        { "the user's hidden entry hides the system's of the same ID",
            { { "system-data/applications/calls.desktop", TelEntry },
                { "user-data/applications/calls.desktop", std::string(TelEntry) + "Hidden=true\n" } },
            {}, std::nullopt },
        { "a hidden entry",
            { { "system-data/applications/calls.desktop", std::string(TelEntry) + "Hidden=true\n" } }, {},
            std::nullopt },
        { "not an application",
            { { "system-data/applications/calls.desktop",
                "[Desktop "
                "Entry]\nType=Link\nName=Phone\nURL=tel:1\nExec=phone\nMimeType=x-scheme-handler/tel;\n" } },
            {}, std::nullopt },
        { "no Exec",
            { { "system-data/applications/calls.desktop",
                "[Desktop Entry]\nType=Application\nName=Phone\nMimeType=x-scheme-handler/tel;\n" } },
            {}, std::nullopt },
        { "a program that is not on the path",
            { { "system-data/applications/calls.desktop",
                "[Desktop Entry]\nType=Application\nExec=no-such-phone "
                "%u\nMimeType=x-scheme-handler/tel;\n" } },
            {}, std::nullopt },
        { "a program that cannot be run",
            { { "system-data/applications/calls.desktop",
                "[Desktop Entry]\nType=Application\nExec=not-executable "
                "%u\nMimeType=x-scheme-handler/tel;\n" } },
            {}, std::nullopt },
        { "TryExec names a program that is missing",
            { { "system-data/applications/calls.desktop",
                std::string(TelEntry) + "TryExec=no-such-phone\n" } },
            {}, std::nullopt },
        { "TryExec names the program",
            { { "system-data/applications/calls.desktop", std::string(TelEntry) + "TryExec=phone\n" } }, {},
            "calls.desktop" },
        { "a file that is not a desktop entry", { { "system-data/applications/calls.txt", TelEntry } }, {},
            std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before has laid out, since a leftover entry could answer for this
        // one. The bin folder is kept, because SetUp fills it only once for the whole test.
        // Removing a folder that does not exist is no error.
        for (const char* sub : { "user-config", "system-config", "user-data", "system-data" })
            fs::remove_all(folder.File(sub));
        for (const auto& [name, text] : c.files)
            Put(name, text);
        // Compares two optionals, so a case that expects nothing fails if any application is
        // found.
        EXPECT_EQ(Lookup(c.desktops), c.found);
    }
}

// The program is the Exec line's first word, which may be quoted and may
// name the program by its full path.
TEST_F(MimeAppsLookupTest, FindsTheProgramOfTheExecLine)
{
    // Lies below bin but not directly in it, so a search of the path cannot find it and only the
    // full path leads there.
    Put("bin/my phone/dial", "#!/bin/sh\n");
    fs::permissions(folder.File("bin/my phone/dial"), fs::perms::owner_all);
    struct ExecCase
    {
        // Put into the entry as it stands, with its quotes, blanks and arguments.
        std::string exec;
        bool installed;
    };
    // The unquoted path with a blank is cut to a name ending in "bin/my", which does not exist. A
    // folder usually carries execute permission too, so the permission alone does not make a
    // program. An empty Exec names no program at all.
    const ExecCase cases[] = {
        { "phone", true },
        { "  phone --call %u", true },
        { folder.File("bin/phone") + " %u", true },
        { "\"" + folder.File("bin/my phone/dial") + "\" %u", true },
        { "\"" + folder.File("bin/my phone/dial") + " %u", false }, // the quote is not closed
        { folder.File("bin/my phone/dial") + " %u", false }, // unquoted: the blank ends the program
        { folder.File("bin") + " %u", false }, // a folder is no program
        { "", false },
    };
    for (const ExecCase& c : cases) {
        SCOPED_TRACE(c.exec);
        // Each pass overwrites the same entry, so there is one candidate at a time and its Exec
        // line alone decides.
        Put("system-data/applications/calls.desktop",
            "[Desktop Entry]\nType=Application\nExec=" + c.exec + "\nMimeType=x-scheme-handler/tel;\n");
        // The ID would be the same in each row, so it is enough to ask whether anything was found.
        EXPECT_EQ(Lookup().has_value(), c.installed);
    }
}

// Whatever lies in the folders, the question is answered at once: a pipe
// under a desktop entry's or a list's name is not read (it would never end).
TEST_F(MimeAppsLookupTest, APipeInPlaceOfAFileIsPassedBy)
{
    // mkfifo does not make missing folders, so they are made first.
    fs::create_directories(folder.File("system-data/applications"));
    fs::create_directories(folder.File("user-config"));
    // Opening a named pipe for reading waits until somebody opens it for writing, which nobody
    // does here. A lookup that opened it would hang this test and not fail it. The result is
    // asserted because without the pipe the test would pass and prove nothing.
    ASSERT_EQ(::mkfifo(folder.File("system-data/applications/pipe.desktop").c_str(), 0600), 0);
    // This list is in the folder with the highest precedence, so the lookup comes to it before it
    // can find the entry below.
    ASSERT_EQ(::mkfifo(folder.File("user-config/mimeapps.list").c_str(), 0600), 0);
    // A regular entry beside the pipe shows that the scan goes on past the pipe and does not give
    // up on the folder.
    Put("system-data/applications/calls.desktop", TelEntry);
    EXPECT_EQ(Lookup(), "calls.desktop");
}

// The folders the environment names, with the base directory defaults.
class EnvironmentTest : public ::testing::Test
{
protected:
    // A null value removes the variable, which is not the same as setting it to the empty string;
    // the tests need both.
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The text is copied before the change, because the pointer from getenv may no longer be
        // valid once setenv or unsetenv has run.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentTest() override
    {
        // Undone from the last change to the first, because a variable may have been set twice.
        // HOME is saved first with its real value and then as "/home/ann"; going forwards would
        // leave "/home/ann" behind. The destructor also runs after a failed assertion, so later
        // tests in the same process get their environment back.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    // One item for each call of Set, oldest first. No value means that the variable did not exist
    // and has to be removed again, not set to an empty text.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(EnvironmentTest, FoldersFollowTheBaseDirectoryRules)
{
    Set("HOME", "/home/ann");
    // Not set, so the user's configuration folder is made from HOME: "/home/ann/.config".
    Set("XDG_CONFIG_HOME", nullptr);
    // Set but empty counts as not set, so the default "/etc/xdg" applies.
    Set("XDG_CONFIG_DIRS", "");
    // A relative path is not accepted here and is treated as missing, which gives
    // "/home/ann/.local/share".
    Set("XDG_DATA_HOME", "relative/data");
    // Of the four parts, the relative one and the empty one after the last colon are dropped; the
    // two absolute ones keep their order.
    Set("XDG_DATA_DIRS", "/opt/share:relative:/usr/share:");
    // Split at the colon and turned to lower case, because the names of the lists are in lower
    // case: "GNOME" has to match gnome-mimeapps.list.
    Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    Set("PATH", "/usr/bin:/bin");
    auto folders = MimeAppsLookup::FromEnvironment();
    EXPECT_EQ(folders.config, (std::vector<std::string> { "/home/ann/.config", "/etc/xdg" }));
    EXPECT_EQ(
        folders.data, (std::vector<std::string> { "/home/ann/.local/share", "/opt/share", "/usr/share" }));
    EXPECT_EQ(folders.desktops, (std::vector<std::string> { "ubuntu", "gnome" }));
    EXPECT_EQ(folders.path, (std::vector<std::string> { "/usr/bin", "/bin" }));

    // Without HOME the default for a user's folder cannot be formed. The configuration folder is
    // still known, because the next line names it outright, but the data folder is left out.
    Set("HOME", nullptr);
    Set("XDG_CONFIG_HOME", "/cfg");
    Set("XDG_CONFIG_DIRS", "/etc/a:/etc/b");
    Set("XDG_DATA_HOME", nullptr);
    // Not set, so the two standard system folders are used, with /usr/local/share first.
    Set("XDG_DATA_DIRS", nullptr);
    Set("XDG_CURRENT_DESKTOP", nullptr);
    // The environment is read anew on each call, so the changes since the first call count.
    folders = MimeAppsLookup::FromEnvironment();
    EXPECT_EQ(folders.config, (std::vector<std::string> { "/cfg", "/etc/a", "/etc/b" }));
    EXPECT_EQ(folders.data, (std::vector<std::string> { "/usr/local/share", "/usr/share" }))
        << "no user folder without HOME";
    // Without a current desktop there is no desktop's own list to look for, and only the common
    // lists remain.
    EXPECT_TRUE(folders.desktops.empty());
}

} // namespace

#endif // _WIN32

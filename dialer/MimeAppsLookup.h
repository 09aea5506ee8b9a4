#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tellaro {

// The name of the desktop entry Tellaro is installed with ("tellaro.desktop"
// without its ending): its windows' application id, and the entry that never
// counts as a phone app.
inline constexpr const char* TellaroDesktopEntryName = "tellaro";

// The MIME type of phone (tel:) links, whose application is the phone app.
inline constexpr const char* TelLinkMimeType = "x-scheme-handler/tel";

// Which application the desktop opens a MIME type with (a URI scheme as
// "x-scheme-handler/SCHEME"), found the way freedesktop.org's MIME
// applications associations say, from the files alone: no program is run, so
// nothing can keep the window waiting. What xdg-mime, xdg-open and the
// desktops read is read here too:
// - the mimeapps.list files in order of precedence: each configuration
//   folder, then each data folder's applications folder; in each the lists of
//   the current desktops ("gnome-mimeapps.list") before "mimeapps.list";
// - the default is the first installed application of the first
//   [Default Applications] entry for the type that has one;
// - without one, the associations stand in, folder by folder: [Added
//   Associations], then the applications whose desktop entry lists the type,
//   less those a [Removed Associations] entry of the same or an earlier
//   folder names.
// An application is installed when its desktop entry is found in an
// applications folder (the first folder that has the ID counts), is of type
// Application, is not Hidden, and its program (TryExec, and the first word of
// Exec) can be run. The files are read anew on every question, so that a
// phone app installed while the program runs is found.
class MimeAppsLookup
{
public:
    struct Folders
    {
        std::vector<std::string> config; // the user's first, then the system's
        std::vector<std::string> data; // the user's first, then the system's
        std::vector<std::string> desktops; // the current desktops' names, lower case
        std::vector<std::string> path; // where programs named without a folder are found
    };

    // The folders the environment names (XDG_CONFIG_HOME, XDG_CONFIG_DIRS,
    // XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CURRENT_DESKTOP, PATH), with the XDG
    // base directory defaults where a variable is unset or empty. Relative
    // folders are left out, as the XDG base directory rules say.
    static Folders FromEnvironment();

    explicit MimeAppsLookup(Folders folders);

    // The desktop file ID ("org.gnome.Calls.desktop") of the installed
    // application that opens mimeType; nothing when there is none.
    std::optional<std::string> DefaultApplication(const std::string& mimeType) const;

private:
    Folders m_folders;
};

} // namespace tellaro

#pragma once

#include "dialer/IRegistryReader.h"

#include <optional>
#include <string>

namespace tellaro {

// The file name of Tellaro's program on Windows: a command that starts it is
// never another program's.
inline constexpr const char* TellaroProgramFileName = "tellaro.exe";

// Which command line the Windows shell opens a URL of a scheme ("tel") with,
// found in the registry as the shell finds it, from the values alone (no
// program is run, nothing can keep the window waiting):
// - the user's choice of the Settings app, a ProgID in
//   HKCU\Software\Microsoft\Windows\Shell\Associations\UrlAssociations\<scheme>\UserChoice,
//   whose command is <ProgID>\shell\open\command in the classes;
// - otherwise the scheme's own key, <scheme>\shell\open\command, in the
//   classes;
// where the classes are the user's (HKCU\Software\Classes) before the
// machine's (HKLM\Software\Classes), as HKEY_CLASSES_ROOT merges them. The
// values are read anew on every question, so that a phone app installed
// while the program runs is found.
class UrlAssociationLookup
{
public:
    explicit UrlAssociationLookup(const IRegistryReader& registry);

    // The command line (as the registry holds it, "%1" included); nothing
    // when no program opens the scheme.
    std::optional<std::string> OpenCommand(const std::string& scheme) const;

    // The program a command line starts: its first word, or the quoted text
    // it starts with.
    static std::string ProgramOf(const std::string& command);
    // Whether that program is Tellaro itself (its file name, in any case).
    static bool StartsTellaro(const std::string& command);

private:
    std::optional<std::string> ClassCommand(const std::string& className) const;

    const IRegistryReader& m_registry;
};

} // namespace tellaro

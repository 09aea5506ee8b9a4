#include "dialer/UrlAssociationLookup.h"

#include <algorithm>
#include <cctype>

namespace tellaro {

namespace {

using Root = IRegistryReader::Root;

bool Blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

} // namespace

UrlAssociationLookup::UrlAssociationLookup(const IRegistryReader& registry)
    : m_registry(registry)
{ }

std::optional<std::string> UrlAssociationLookup::ClassCommand(const std::string& className) const
{
    // A name with a separator would lead to another key than the class's.
    if (className.empty() || className.find('\\') != std::string::npos)
        return std::nullopt;
    for (Root root : { Root::CurrentUser, Root::LocalMachine }) {
        auto command
            = m_registry.StringValue(root, "Software\\Classes\\" + className + "\\shell\\open\\command", "");
        if (command && !Blank(*command))
            return command;
    }
    return std::nullopt;
}

std::optional<std::string> UrlAssociationLookup::OpenCommand(const std::string& scheme) const
{
    const auto choice = m_registry.StringValue(Root::CurrentUser,
        "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\" + scheme + "\\UserChoice",
        "ProgId");
    if (choice) {
        if (auto command = ClassCommand(*choice))
            return command;
    }
    return ClassCommand(scheme);
}

std::string UrlAssociationLookup::ProgramOf(const std::string& command)
{
    std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    if (command[start] == '"') {
        const std::size_t end = command.find('"', start + 1);
        return command.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    const std::size_t end = command.find_first_of(" \t", start);
    return command.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool UrlAssociationLookup::StartsTellaro(const std::string& command)
{
    const std::string program = ProgramOf(command);
    const std::size_t slash = program.find_last_of("\\/");
    std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // "tellaro" alone: the shell finds the program with or without its ending.
    return name == TellaroProgramFileName || name == "tellaro";
}

} // namespace tellaro

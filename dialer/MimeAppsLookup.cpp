#include "dialer/MimeAppsLookup.h"

#include "core/Errors.h"
#include "core/FileSystem.h"
#include "core/HeldFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace tellaro {

namespace {

// The groups of a desktop entry or mimeapps.list file: key to raw value, the
// first of a repeated key kept.
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

// These files are a few kilobytes; anything far larger is not one of them.
constexpr std::uintmax_t MaxKeyFileSize = 1 << 20;

// Only regular files are read: a pipe or a device under a desktop file's
// name would otherwise keep the reader waiting.
KeyFile ReadKeyFile(const std::string& path)
{
    KeyFile groups;
    std::string text;
    try {
        const HeldFile file = HeldFile::Open(path);
        if (!file.IsRegular() || file.Size() > MaxKeyFileSize)
            return groups;
        text = file.ReadUpTo(MaxKeyFileSize);
    } catch (const FileError&) {
        return groups;
    }
    std::map<std::string, std::string>* group = nullptr;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            group = close == std::string::npos ? nullptr : &groups[line.substr(1, close - 1)];
            continue;
        }
        const auto equals = line.find('=');
        if (!group || equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        const auto valueStart = line.find_first_not_of(" \t", equals + 1);
        group->try_emplace(key, valueStart == std::string::npos ? std::string() : line.substr(valueStart));
    }
    return groups;
}

const std::string* Find(const KeyFile& file, const std::string& group, const std::string& key)
{
    const auto g = file.find(group);
    if (g == file.end())
        return nullptr;
    const auto k = g->second.find(key);
    return k == g->second.end() ? nullptr : &k->second;
}

// A string value with the escapes \s, \n, \t, \r and \\ undone.
std::string Unescape(const std::string& raw)
{
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            text += raw[i];
            continue;
        }
        switch (raw[++i]) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        default:
            text += raw[i];
            break;
        }
    }
    return text;
}

// A list value: its items split at unescaped semicolons, unescaped, blanks
// around them removed, empty items left out.
std::vector<std::string> ListItems(const std::string* raw)
{
    std::vector<std::string> items;
    if (!raw)
        return items;
    std::string item;
    const auto take = [&] {
        const auto first = item.find_first_not_of(' ');
        const auto last = item.find_last_not_of(' ');
        if (first != std::string::npos)
            items.push_back(Unescape(item.substr(first, last - first + 1)));
        item.clear();
    };
    for (std::size_t i = 0; i < raw->size(); ++i) {
        const char c = (*raw)[i];
        if (c == '\\' && i + 1 < raw->size() && (*raw)[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (c == ';') {
            take();
        } else {
            item += c;
        }
    }
    take();
    return items;
}

// The program of an Exec line: its first word, which may be quoted, with
// \" \` \$ and \\ inside the quotes.
std::string ExecProgram(const std::string& exec)
{
    const auto start = exec.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    if (exec[start] != '"')
        return exec.substr(start, exec.find(' ', start) - start);
    std::string program;
    for (std::size_t i = start + 1; i < exec.size(); ++i) {
        if (exec[i] == '"')
            return program;
        if (exec[i] == '\\' && i + 1 < exec.size())
            ++i;
        program += exec[i];
    }
    return {}; // the quote is not closed
}

bool Runnable(const std::string& program, const std::vector<std::string>& path)
{
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return IsRunnableFile(program);
    return std::any_of(path.begin(), path.end(),
        [&](const std::string& folder) { return !folder.empty() && IsRunnableFile(folder + "/" + program); });
}

// Absolute folders of a colon-separated list; the fallback when it names
// none.
std::vector<std::string> FolderList(const char* variable, const std::vector<std::string>& fallback)
{
    std::vector<std::string> folders;
    const char* value = std::getenv(variable);
    std::string text = value ? value : "";
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto colon = std::min(text.find(':', start), text.size());
        const std::string folder = text.substr(start, colon - start);
        if (!folder.empty() && folder.front() == '/')
            folders.push_back(folder);
        start = colon + 1;
    }
    return folders.empty() ? fallback : folders;
}

// The user's folder: the variable when it is absolute, else HOME followed by
// the default; nothing without either.
std::vector<std::string> UserFolder(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return { value };
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return { std::string(home) + underHome };
    return {};
}

// One folder's part of the look-up, in order of precedence.
struct Level
{
    std::vector<std::string> lists; // its mimeapps.list files
    std::vector<std::string> applications; // the IDs its applications folder provides
};

// What one question has found so far, so that no file is read twice.
class Search
{
public:
    explicit Search(const MimeAppsLookup::Folders& folders)
        : m_folders(folders)
    {
        for (const std::string& config : folders.config)
            m_levels.push_back({ ListFiles(config), {} });
        for (const std::string& data : folders.data) {
            const std::string applications = data + "/applications";
            Level level { ListFiles(applications), {} };
            IndexApplications(applications, level.applications);
            m_levels.push_back(std::move(level));
        }
    }

    const std::vector<Level>& Levels() const { return m_levels; }

    const KeyFile& Read(const std::string& path)
    {
        auto found = m_files.find(path);
        if (found == m_files.end())
            found = m_files.emplace(path, ReadKeyFile(path)).first;
        return found->second;
    }

    bool Installed(const std::string& id)
    {
        const auto entry = m_entries.find(id);
        if (entry == m_entries.end())
            return false;
        const KeyFile& file = Read(entry->second);
        const std::string* type = Find(file, "Desktop Entry", "Type");
        const std::string* hidden = Find(file, "Desktop Entry", "Hidden");
        const std::string* exec = Find(file, "Desktop Entry", "Exec");
        const std::string* tryExec = Find(file, "Desktop Entry", "TryExec");
        if (!type || *type != "Application" || (hidden && *hidden == "true") || !exec)
            return false;
        if (tryExec && !Runnable(Unescape(*tryExec), m_folders.path))
            return false;
        return Runnable(ExecProgram(Unescape(*exec)), m_folders.path);
    }

    // True when the application's desktop entry lists mimeType.
    bool Handles(const std::string& id, const std::string& mimeType)
    {
        const auto entry = m_entries.find(id);
        if (entry == m_entries.end())
            return false;
        const auto types = ListItems(Find(Read(entry->second), "Desktop Entry", "MimeType"));
        return std::find(types.begin(), types.end(), mimeType) != types.end();
    }

private:
    std::vector<std::string> ListFiles(const std::string& folder) const
    {
        std::vector<std::string> lists;
        for (const std::string& desktop : m_folders.desktops)
            if (!desktop.empty())
                lists.push_back(folder + "/" + desktop + "-mimeapps.list");
        lists.push_back(folder + "/mimeapps.list");
        return lists;
    }

    // The desktop entries of an applications folder and its subfolders; an
    // entry in a subfolder has the folder's name and a '-' in front of its
    // ID. An ID already found in an earlier folder is that folder's.
    void IndexApplications(const std::string& applications, std::vector<std::string>& ids)
    {
        IndexFolder(applications, "", ids);
        std::sort(ids.begin(), ids.end());
    }

    // One folder of the applications folder, its ID prefix `prefix`; a
    // folder it cannot read is left out. Subfolders are entered by their own
    // name only, not through a link, so no loop of links is followed.
    void IndexFolder(const std::string& folder, const std::string& prefix, std::vector<std::string>& ids)
    {
        constexpr std::string_view Extension = ".desktop";
        for (const std::string& name : ListFolder(folder)) {
            const std::string path = folder + "/" + name;
            const std::optional<FileIdentity> identity = IdentifyName(path);
            if (identity && identity->kind == FileKind::Folder) {
                IndexFolder(path, prefix + name + "-", ids);
                continue;
            }
            if (name.size() <= Extension.size()
                || name.compare(name.size() - Extension.size(), Extension.size(), Extension) != 0
                || !FileExists(path))
                continue;
            std::string id = prefix + name;
            if (m_entries.try_emplace(id, path).second)
                ids.push_back(std::move(id));
        }
    }

    const MimeAppsLookup::Folders& m_folders;
    std::vector<Level> m_levels;
    std::map<std::string, std::string> m_entries;
    std::map<std::string, KeyFile> m_files;
};

} // namespace

MimeAppsLookup::Folders MimeAppsLookup::FromEnvironment()
{
    Folders folders;
    folders.config = UserFolder("XDG_CONFIG_HOME", "/.config");
    for (std::string& folder : FolderList("XDG_CONFIG_DIRS", { "/etc/xdg" }))
        folders.config.push_back(std::move(folder));
    folders.data = UserFolder("XDG_DATA_HOME", "/.local/share");
    for (std::string& folder : FolderList("XDG_DATA_DIRS", { "/usr/local/share", "/usr/share" }))
        folders.data.push_back(std::move(folder));

    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    std::string name;
    for (const char* c = desktops ? desktops : "";; ++c) {
        if (*c == ':' || *c == '\0') {
            if (!name.empty())
                folders.desktops.push_back(name);
            name.clear();
            if (*c == '\0')
                break;
        } else {
            name += static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        }
    }

    const char* path = std::getenv("PATH");
    std::string all = path ? path : "";
    for (std::size_t start = 0; start <= all.size();) {
        const auto colon = std::min(all.find(':', start), all.size());
        folders.path.push_back(all.substr(start, colon - start));
        start = colon + 1;
    }
    return folders;
}

MimeAppsLookup::MimeAppsLookup(Folders folders)
    : m_folders(std::move(folders))
{ }

std::optional<std::string> MimeAppsLookup::DefaultApplication(const std::string& mimeType) const
{
    Search search(m_folders);

    for (const Level& level : search.Levels())
        for (const std::string& list : level.lists)
            for (const std::string& id : ListItems(Find(search.Read(list), "Default Applications", mimeType)))
                if (search.Installed(id))
                    return id;

    std::set<std::string> removed;
    for (const Level& level : search.Levels()) {
        for (const std::string& list : level.lists) {
            const KeyFile& file = search.Read(list);
            for (const std::string& id : ListItems(Find(file, "Added Associations", mimeType)))
                if (!removed.count(id) && search.Installed(id))
                    return id;
            for (std::string& id : ListItems(Find(file, "Removed Associations", mimeType)))
                removed.insert(std::move(id));
        }
        for (const std::string& id : level.applications)
            if (!removed.count(id) && search.Handles(id, mimeType) && search.Installed(id))
                return id;
    }
    return std::nullopt;
}

} // namespace tellaro

#include "dialer/UrlAssociationLookup.h"
#include "ipc/DesktopTelephony.h"
#include "support/TempFolder.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace tellaro;
using tellaro::test::TempFolder;

namespace {

namespace fs = std::filesystem;

// Takes the links the desktop services would have launched.
class LinkCatcher : public QObject
{
    Q_OBJECT
public slots:
    void Open(const QUrl& url) { links.push_back(url.toEncoded().toStdString()); }

public:
    std::vector<std::string> links;
};

// A registry held in a map: (root, key, value name) -> text.
class FakeRegistry : public IRegistryReader
{
public:
    std::optional<std::string> StringValue(
        Root root, const std::string& key, const std::string& name) const override
    {
        const auto found = values.find({ root, key, name });
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }

    std::map<std::tuple<Root, std::string, std::string>, std::string> values;
};

// The hand-over on Windows: the registry is asked first (a fake one here,
// the same rules as the system's), then the desktop services hand the link
// to the shell (caught here instead).
class RegistryTelephonyTest : public ::testing::Test
{
public:
    RegistryTelephonyTest() { QDesktopServices::setUrlHandler(QStringLiteral("tel"), &catcher, "Open"); }
    ~RegistryTelephonyTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("tel")); }

    // A class of HKCU or HKLM whose open command is `command`.
    void RegisterClass(IRegistryReader::Root root, const std::string& name, const std::string& command)
    {
        registry.values[{ root, "Software\\Classes\\" + name + "\\shell\\open\\command", "" }] = command;
    }

    FakeRegistry registry;
    LinkCatcher catcher;
};

TEST_F(RegistryTelephonyTest, HandsTheLinkToTheShellOnlyWhenAProgramOtherThanTellaroTakesTelLinks)
{
    using Root = IRegistryReader::Root;
    const std::string phone = "\"C:\\Program Files\\Phone\\phone.exe\" \"%1\"";
    const std::string tellaro = "\"C:\\Users\\ann\\AppData\\Local\\Programs\\Tellaro\\Tellaro.EXE\" \"%1\"";
    const std::string choice
        = "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\tel\\UserChoice";
    struct Case
    {
        const char* what;
        std::function<void(RegistryTelephonyTest&)> arrange;
        bool handedOver;
    };
    const Case cases[] = {
        { "nothing registered", [](RegistryTelephonyTest&) {}, false },
        { "the machine's phone app",
            [&](RegistryTelephonyTest& t) { t.RegisterClass(Root::LocalMachine, "tel", phone); }, true },
        { "the user's phone app",
            [&](RegistryTelephonyTest& t) { t.RegisterClass(Root::CurrentUser, "tel", phone); }, true },
        { "Tellaro registered for the user",
            [&](RegistryTelephonyTest& t) {
                t.RegisterClass(Root::CurrentUser, "tel", tellaro);
                t.RegisterClass(Root::LocalMachine, "tel", phone);
            },
            false },
        { "a blank command",
            [&](RegistryTelephonyTest& t) { t.RegisterClass(Root::CurrentUser, "tel", "  "); }, false },
        { "the user's choice of a phone app over Tellaro",
            [&](RegistryTelephonyTest& t) {
                t.RegisterClass(Root::CurrentUser, "tel", tellaro);
                t.RegisterClass(Root::LocalMachine, "PhoneLink.tel", phone);
                t.registry.values[{ Root::CurrentUser, choice, "ProgId" }] = "PhoneLink.tel";
            },
            true },
        { "the user's choice of Tellaro",
            [&](RegistryTelephonyTest& t) {
                t.RegisterClass(Root::LocalMachine, "tel", phone);
                t.RegisterClass(Root::CurrentUser, "Tellaro.tel", tellaro);
                t.registry.values[{ Root::CurrentUser, choice, "ProgId" }] = "Tellaro.tel";
            },
            false },
        { "a choice of a class that is gone",
            [&](RegistryTelephonyTest& t) {
                t.RegisterClass(Root::LocalMachine, "tel", phone);
                t.registry.values[{ Root::CurrentUser, choice, "ProgId" }] = "Uninstalled.tel";
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        registry.values.clear();
        catcher.links.clear();
        c.arrange(*this);
        ipc::DesktopTelephony desktop(registry);
        EXPECT_EQ(desktop.OpenTelUri("tel:0190%205678"), c.handedOver);
        EXPECT_EQ(catcher.links,
            c.handedOver ? std::vector<std::string> { "tel:0190%205678" } : std::vector<std::string> {});
    }
}

#ifdef _WIN32
// The system's registry as the program reads it (under Wine, the test's own
// prefix): a phone app registered for this user is found, Tellaro is not one.
TEST_F(RegistryTelephonyTest, ReadsTheUsersClassesInTheSystemsRegistry)
{
    const auto setCommand = [](const wchar_t* command) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\tel\\shell\\open\\command", 0,
                      nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
            static_cast<DWORD>((std::wcslen(command) + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
    };
    setCommand(L"\"C:\\Phone\\phone.exe\" \"%1\"");
    EXPECT_TRUE(ipc::DesktopTelephony().OpenTelUri("tel:555"));
    setCommand(L"\"C:\\Tellaro\\tellaro.exe\" \"%1\"");
    EXPECT_FALSE(ipc::DesktopTelephony().OpenTelUri("tel:556"));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\tel");
    EXPECT_EQ(catcher.links, std::vector<std::string> { "tel:555" });
}
#endif

#ifndef _WIN32
// The hand-over to the desktop: asked first whether any program takes tel:
// links (the associations laid out in a temporary folder), then given to
// the desktop services (caught here instead of launching anything).
class DesktopTelephonyTest : public ::testing::Test
{
protected:
    DesktopTelephonyTest() { QDesktopServices::setUrlHandler(QStringLiteral("tel"), &catcher, "Open"); }
    ~DesktopTelephonyTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("tel")); }

    ipc::DesktopTelephony Desktop()
    {
        return ipc::DesktopTelephony(
            MimeAppsLookup({ { folder.File("config") }, { folder.File("data") }, {}, {} }));
    }

    // An installed application (desktop entry ID.desktop) that takes tel:
    // links.
    void RegisterPhoneApp(const std::string& id = "phone")
    {
        fs::create_directories(folder.File("data/applications"));
        folder.Write(id, "#!/bin/sh\n");
        fs::permissions(folder.File(id), fs::perms::owner_all);
        folder.Write("data/applications/" + id + ".desktop",
            "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + folder.File(id)
                + " %u\nMimeType=x-scheme-handler/tel;\n");
    }

    // The user's choice of the application for tel: links (xdg-mime default).
    void ChooseDefault(const std::string& desktopId)
    {
        fs::create_directories(folder.File("config"));
        folder.Write(
            "config/mimeapps.list", "[Default Applications]\nx-scheme-handler/tel=" + desktopId + ";\n");
    }

    TempFolder folder;
    LinkCatcher catcher;
};

TEST_F(DesktopTelephonyTest, HandsTheLinkOverAsItIsWhenAProgramTakesTelLinks)
{
    RegisterPhoneApp();
    ipc::DesktopTelephony desktop = Desktop();
    for (const char* uri :
        { "tel:0190%205678", "tel:+49(0)30-1234*5%23%2C%2C9", "tel:0800FLOWERS", "tel:%C3%A9%3B%25" }) {
        SCOPED_TRACE(uri);
        catcher.links.clear();
        EXPECT_TRUE(desktop.OpenTelUri(uri));
        EXPECT_EQ(catcher.links, std::vector<std::string> { uri }) << "neither decoded nor encoded again";
    }
}

TEST_F(DesktopTelephonyTest, LaunchesNothingWhenNoProgramTakesTelLinks)
{
    ipc::DesktopTelephony desktop = Desktop();
    EXPECT_FALSE(desktop.OpenTelUri("tel:0190%205678"));
    EXPECT_TRUE(catcher.links.empty());
}

// Tellaro made the handler of tel: links (as its README shows) with "Phone
// app" as its port: a call handed on would only open Tellaro again.
TEST_F(DesktopTelephonyTest, NeverHandsTheCallBackToTellaroItself)
{
    struct Case
    {
        const char* chosen;
        bool handedOver;
    };
    for (const Case& c : { Case { "tellaro.desktop", false }, Case { "phone.desktop", true } }) {
        SCOPED_TRACE(c.chosen);
        RegisterPhoneApp("phone");
        RegisterPhoneApp("tellaro");
        ChooseDefault(c.chosen);
        catcher.links.clear();
        EXPECT_EQ(Desktop().OpenTelUri("tel:0190%205678"), c.handedOver);
        EXPECT_EQ(catcher.links.size(), c.handedOver ? 1U : 0U);
    }
}

TEST_F(DesktopTelephonyTest, RefusesWhatIsNotATelLink)
{
    RegisterPhoneApp();
    ipc::DesktopTelephony desktop = Desktop();
    for (const char* uri : { "http://example.com/", "tel:0190 5678", "tel:50%", "" }) {
        SCOPED_TRACE(uri);
        EXPECT_FALSE(desktop.OpenTelUri(uri));
    }
    EXPECT_TRUE(catcher.links.empty());
}

#endif

} // namespace

#include "test_desktop_telephony.moc"

#include "ipc/DesktopTelephony.h"
#include "support/TempFolder.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

} // namespace

#include "test_desktop_telephony.moc"

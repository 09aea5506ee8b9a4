/*
 * Sends tel: links through the program's desktop hand-over and catches them at the last step.
 * Associations laid out in a temporary folder decide whether a program takes such links, and a
 * link that gets through reaches a handler set for the tel scheme. A test therefore reads two
 * results: what OpenTelUri returns and which links the catcher holds.
 */
#include "support/TempFolder.h"
#include "ui/DesktopTelephony.h"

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
    // The desktop services call this by name, which is why it is a slot of a Q_OBJECT class.
    // toEncoded keeps the escapes, so a link encoded twice would show up as %2520.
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
    // The handler is set for the whole process, and this body runs before the catcher is
    // destroyed, so no link can reach a dead object.
    ~DesktopTelephonyTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("tel")); }

    ui::DesktopTelephony Desktop()
    {
        return ui::DesktopTelephony(
            MimeAppsLookup({ { folder.File("config") }, { folder.File("data") }, {}, {} }));
    }

    void RegisterPhoneApp()
    {
        fs::create_directories(folder.File("data/applications"));
        folder.Write("phone", "#!/bin/sh\n");
        fs::permissions(folder.File("phone"), fs::perms::owner_all);
        folder.Write("data/applications/phone.desktop",
            "[Desktop Entry]\nType=Application\nName=Phone\nExec=" + folder.File("phone")
                + " %u\nMimeType=x-scheme-handler/tel;\n");
    }

    TempFolder folder;
    LinkCatcher catcher;
};

TEST_F(DesktopTelephonyTest, HandsTheLinkOverAsItIsWhenAProgramTakesTelLinks)
{
    RegisterPhoneApp();
    ui::DesktopTelephony desktop = Desktop();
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
    ui::DesktopTelephony desktop = Desktop();
    EXPECT_FALSE(desktop.OpenTelUri("tel:0190%205678"));
    EXPECT_TRUE(catcher.links.empty());
}

TEST_F(DesktopTelephonyTest, RefusesWhatIsNotATelLink)
{
    // With a phone app registered, each refusal must come from the link itself: another scheme, a
    // bare space, a percent sign without its two digits, or no text.
    RegisterPhoneApp();
    ui::DesktopTelephony desktop = Desktop();
    for (const char* uri : { "http://example.com/", "tel:0190 5678", "tel:50%", "" }) {
        SCOPED_TRACE(uri);
        EXPECT_FALSE(desktop.OpenTelUri(uri));
    }
    EXPECT_TRUE(catcher.links.empty());
}

} // namespace

#include "test_desktop_telephony.moc"

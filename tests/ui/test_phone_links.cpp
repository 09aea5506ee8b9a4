#include "ipc/RunningCopy.h"
#include "support/ModemDialFixture.h"
#include "ui/DBNavigator.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <future>
#include <string>
#include <vector>

using namespace tellaro;
using tellaro::test::ModemDialFixture;
using tellaro::test::TempFolder;

namespace {

// A link the desktop opened with Tellaro, shown in the running program's
// windows: the pseudo-terminal on "COM3" shows what Dial sends afterwards.
class PhoneLinkTest : public ModemDialFixture
{
protected:
    void SetUp() override
    {
        folder.Write("rates.dat", "6\r\n3\r\n2\r\n12\r\n0\r\n");
        folder.Write("rates2.dat", "4\r\n2\r\n1\r\n9\r\n0\r\n");
        folder.Write("settings.dat", "9090\r\nNTL\r\nF\r\nCOM3\r\n");
        MakeBook({ { "Alice", "0190 56-78" }, { "Bob", "+44 20 7946 0958" }, { "Carol", "111" } });
        ASSERT_TRUE(Start());
    }

    QString Field(const char* name) { return Main<QLineEdit>(name)->text(); }
    void Navigate(ui::TDBNavigator::NavigateBtn button)
    {
        Main<ui::TDBNavigator>("DBNavigator")->Button(button)->click();
    }
};

TEST_F(PhoneLinkTest, TheMatchingEntryBecomesCurrentAndNothingIsDialled)
{
    struct Case
    {
        const char* link;
        const char* name;
    };
    const Case cases[] = {
        { "tel:+44-20-7946-0958", "Bob" },
        { "callto://+442079460958", "Bob" },
        { "tel:0190-5678;ext=12", "Alice" },
        { "tel:9090111", "Carol" }, // with the carrier prefix in front
        { "TEL:%31%31%31", "Carol" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        Navigate(ui::TDBNavigator::nbFirst);
        Windows().ShowLink(c.link);
        EXPECT_EQ(Field("DBName"), QString::fromLatin1(c.name));
        EXPECT_EQ(main->PhoneBook().State(), db::DatasetState::Browse);
        EXPECT_EQ(main->PhoneBook().RecordCount(), 3);
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(modem.Received(), "");
    EXPECT_FALSE(response->isVisible());
}

TEST_F(PhoneLinkTest, ANewNumberIsAnUnpostedRecordThatDialDialsAndCancelDrops)
{
#ifdef _WIN32
    GTEST_SKIP() << test::PseudoModem::MissingReason;
#endif
    const std::string before = folder.Read("VQ.DB");
    Windows().ShowLink("tel:+1-212-555-0100");
    EXPECT_EQ(main->PhoneBook().State(), db::DatasetState::Insert);
    EXPECT_EQ(Field("DBName"), QString());
    EXPECT_EQ(Field("DBNumber"), QStringLiteral("+12125550100"));
    EXPECT_EQ(modem.Received(), "") << "nothing is dialled before Dial";

    Dial();
    EXPECT_EQ(modem.Received(22), "ATDT+12125550100\r\nATH\r\n");
    ASSERT_TRUE(Switched());
    Call<QPushButton>("ReturnBtn")->click();
    ASSERT_TRUE(main->isVisible());

    Navigate(ui::TDBNavigator::nbCancel);
    EXPECT_EQ(main->PhoneBook().State(), db::DatasetState::Browse);
    EXPECT_EQ(main->PhoneBook().RecordCount(), 3);
    EXPECT_EQ(folder.Read("VQ.DB"), before) << "the table on disk is unchanged";
}

// A link never posts what the user is typing: with a change not yet posted
// the record stays as it is, the table on disk too, and the link is answered
// with a message; a new record the user opened and left empty is dropped.
TEST_F(PhoneLinkTest, AChangeNotYetPostedIsNeverPostedByALink)
{
    const std::string before = folder.Read("VQ.DB");
    const QString edited = QStringLiteral("ia") + Field("DBName"); // typed where the cursor stands
    QTest::keyClicks(Main<QLineEdit>("DBName"), QStringLiteral("ia"));
    ASSERT_EQ(main->PhoneBook().State(), db::DatasetState::Edit);
    Windows().ShowLink("tel:111");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { ui::ProgramWindows::LinkWhileEditingMessage });
    EXPECT_EQ(main->PhoneBook().State(), db::DatasetState::Edit);
    EXPECT_EQ(Field("DBName"), edited);
    EXPECT_EQ(folder.Read("VQ.DB"), before);

    Navigate(ui::TDBNavigator::nbCancel);
    Navigate(ui::TDBNavigator::nbInsert);
    boxes.shown.clear();
    Windows().ShowLink("tel:111");
    EXPECT_EQ(main->PhoneBook().RecordCount(), 3);
    EXPECT_EQ(Field("DBName"), QStringLiteral("Carol"));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(folder.Read("VQ.DB"), before);
}

// Link after link, each with a number the book does not hold: the record the
// last one made is dropped, never posted, as the next comes, so that no
// record without a name reaches the table; once the user types in it, it is
// the user's, and the next link leaves it alone.
TEST_F(PhoneLinkTest, ARecordALinkMadeIsDroppedByTheNextUnlessTheUserChangedIt)
{
    const std::string before = folder.Read("VQ.DB");
    for (int i = 0; i < 20; ++i) {
        const std::string number = "+1212555" + std::to_string(1000 + i);
        Windows().ShowLink("tel:" + number);
        ASSERT_EQ(main->PhoneBook().State(), db::DatasetState::Insert);
        EXPECT_EQ(Field("DBNumber").toStdString(), number);
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(main->PhoneBook().RecordCount(), 3);
    EXPECT_EQ(folder.Read("VQ.DB"), before) << "a link's record was posted";

    QTest::keyClicks(Main<QLineEdit>("DBName"), QStringLiteral("Dave"));
    Windows().ShowLink("tel:111");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string> { ui::ProgramWindows::LinkWhileEditingMessage });
    EXPECT_EQ(Field("DBName"), QStringLiteral("Dave"));
    EXPECT_EQ(Field("DBNumber"), QStringLiteral("+12125551019"));
    EXPECT_EQ(folder.Read("VQ.DB"), before);
}

// A link that cannot be called: a message, and the book, the windows and the
// modem stay as they are.
TEST_F(PhoneLinkTest, ALinkThatCannotBeShownChangesNothing)
{
    struct Case
    {
        const char* link;
        std::string message;
    };
    const Case cases[] = {
        { "sip:alice@example.com",
            "Tellaro calls tel: and callto: links only, not \"sip:alice@example.com\"" },
        { "tel:--", "The link \"tel:--\" holds no phone number Tellaro can dial" },
        { "callto://someone", "The link \"callto://someone\" holds no phone number Tellaro can dial" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        boxes.shown.clear();
        Navigate(ui::TDBNavigator::nbLast);
        Windows().ShowLink(c.link);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string> { c.message });
        EXPECT_EQ(Field("DBName"), QStringLiteral("Carol")) << "the last entry";
        EXPECT_EQ(main->PhoneBook().State(), db::DatasetState::Browse);
        EXPECT_FALSE(response->isVisible());
    }
    EXPECT_EQ(modem.Received(), "");
}

// Links that come during a call, or while a box waits for an answer, open no
// box and move nothing; the latest of them is shown once the call is over or
// the box answered, and only it.
TEST_F(PhoneLinkTest, LinksDuringACallOrABoxWaitAndOnlyTheLatestIsShown)
{
    Navigate(ui::TDBNavigator::nbLast);
    ShowCall("OK");
    Windows().ShowLink("tel:111");
    Windows().ShowLink("tel:+44-20-7946-0958");
    QTest::qWait(3 * ui::ProgramWindows::PendingLinkMilliseconds);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Field("DBName"), QStringLiteral("Carol")) << "the book moved during the call";
    EXPECT_TRUE(response->isVisible());
    BackToMain();
    QTRY_COMPARE_WITH_TIMEOUT(Field("DBName"), QStringLiteral("Bob"), 5000);
    QTest::qWait(3 * ui::ProgramWindows::PendingLinkMilliseconds);
    EXPECT_EQ(Field("DBName"), QStringLiteral("Bob")) << "an earlier link was shown after the latest";

    // 200 links while a box is open (a page firing links): none opens a box
    // inside it; afterwards the latest, a link that cannot be called, gets
    // its one box.
    boxes.shown.clear(); // the call's own
    int shownInside = 0;
    boxes.onShow = [&](const test::FakeMessageBoxes::Shown&) {
        if (shownInside++ > 0)
            return;
        for (int i = 0; i < 200; ++i)
            Windows().ShowLink(i % 2 ? "tel:111" : "tel:0190-5678");
        Windows().ShowLink("tel:--");
        EXPECT_EQ(boxes.shown.size(), 1u) << "a box opened inside the box";
    };
    Windows().ShowLink("sip:alice@example.com");
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(boxes.shown.size()), 2, 5000);
    EXPECT_EQ(boxes.shown[1].text, "The link \"tel:--\" holds no phone number Tellaro can dial");
    QTest::qWait(3 * ui::ProgramWindows::PendingLinkMilliseconds);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(Field("DBName"), QStringLiteral("Bob"));
    EXPECT_EQ(modem.Received(), "");
}

// The channel between two copies of the program.
class RunningCopyTest : public ::testing::Test
{
protected:
    // A path in the test's folder; on Windows a pipe's name, which holds no
    // backslash.
    QString Channel() const
    {
#ifdef _WIN32
        return QStringLiteral("tellaro-test-%1").arg(qHash(QString::fromStdString(folder.Path())));
#else
        return QString::fromStdString(folder.Path() + "channel");
#endif
    }

    // Hands the link over from another thread (as another process would,
    // blocking), while this one answers.
    bool HandOver(const QString& link)
    {
        auto handed
            = std::async(std::launch::async, [&] { return ipc::RunningCopy::HandOver(Channel(), link); });
        while (handed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return handed.get();
    }

    TempFolder folder;
};

TEST_F(RunningCopyTest, TheListeningCopyTakesTheLink)
{
    ipc::RunningCopy copy;
    ASSERT_TRUE(copy.Listen(Channel()));
    QSignalSpy received(&copy, &ipc::RunningCopy::LinkReceived);
    EXPECT_TRUE(HandOver(QStringLiteral("tel:+44-20-7946-0958")));
    ASSERT_TRUE(received.count() == 1 || received.wait(1000));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("tel:+44-20-7946-0958"));

#ifndef _WIN32
    // Only the user may reach it.
    const QFileInfo socket(Channel());
    EXPECT_EQ(
        socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
#endif

    // A second copy does not take the channel over.
    ipc::RunningCopy second;
    EXPECT_FALSE(second.Listen(Channel()));
    EXPECT_TRUE(ipc::RunningCopy::Listening(Channel()));
}

TEST_F(RunningCopyTest, WithNobodyListeningTheLinkIsNotHandedOver)
{
    EXPECT_FALSE(ipc::RunningCopy::Listening(Channel()));
    EXPECT_FALSE(ipc::RunningCopy::HandOver(Channel(), QStringLiteral("tel:1")));
    EXPECT_FALSE(ipc::RunningCopy::HandOver(QString(), QStringLiteral("tel:1")));

#ifndef _WIN32
    // A socket left behind by a copy that ended is replaced (a pipe goes
    // with its last handle: Windows leaves none behind).
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = Channel().toLocal8Bit();
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(left);
    EXPECT_FALSE(ipc::RunningCopy::HandOver(Channel(), QStringLiteral("tel:1")));
#endif
    ipc::RunningCopy copy;
    EXPECT_TRUE(copy.Listen(Channel()));
    EXPECT_TRUE(HandOver(QStringLiteral("tel:1")));
}

// What reaches the channel is not trusted: a line too long or one that
// never ends is dropped, and the copy goes on taking links.
TEST_F(RunningCopyTest, GarbageIsDropped)
{
    ipc::RunningCopy copy;
    ASSERT_TRUE(copy.Listen(Channel()));
    QSignalSpy received(&copy, &ipc::RunningCopy::LinkReceived);
    QLocalSocket flood;
    flood.connectToServer(Channel());
    ASSERT_TRUE(flood.waitForConnected(1000));
    flood.write(QByteArray(100000, 'x'));
    QLocalSocket silent;
    silent.connectToServer(Channel());
    ASSERT_TRUE(silent.waitForConnected(1000));
    silent.write("tel:1");
    QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QLocalSocket::UnconnectedState, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 5000);
    EXPECT_EQ(received.count(), 0);
    EXPECT_FALSE(ipc::RunningCopy::HandOver(Channel(), QString(5000, u'1'))) << "too long to send";
    EXPECT_TRUE(HandOver(QStringLiteral("tel:2")));
    EXPECT_EQ(received.count(), 1);
}

TEST(RunningCopyChannel, IsOneForEachProgramFolder)
{
    TempFolder a;
    TempFolder b;
    const QString channel = ipc::RunningCopy::ChannelName(a.Path());
    EXPECT_FALSE(channel.isEmpty());
    EXPECT_EQ(ipc::RunningCopy::ChannelName(a.Path()), channel);
    EXPECT_NE(ipc::RunningCopy::ChannelName(b.Path()), channel);
    EXPECT_LT(channel.toLocal8Bit().size(), 100) << "fits a socket address";
}

} // namespace

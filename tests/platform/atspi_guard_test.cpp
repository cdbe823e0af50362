// The guard in front of Qt's AT-SPI bridge, on a peer-to-peer D-Bus connection inside the test
// (no bus daemon): a stand-in takes the bridge's place, and the test sends what an assistive
// technology sends. Which requests reach the bridge, which the guard answers (among them text
// requests to real edits), and that the guard takes its place when accessibility becomes active.
// The real bridge is tested with the program (tests/app/atspi_session_test.cpp).

#include "platform/atspi_guard.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <optional>
#include <string>

namespace orvanto::test {
namespace {

constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kAccessible[] = "org.a11y.atspi.Accessible";
constexpr char kApplication[] = "org.a11y.atspi.Application";
constexpr char kRootPath[] = "/org/a11y/atspi/accessible/root";
constexpr char kObjectPath[] = "/org/a11y/atspi/accessible/2147483650";
constexpr char kStandInXml[] = "  <interface name=\"org.a11y.atspi.Accessible\"/>\n";

// Stands in for Qt's bridge: notes what it is handed and answers it, except the introspection,
// which it leaves to QtDBus as the bridge does.
class StandInBridge : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return QString::fromLatin1(kStandInXml); }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() == u"Introspect") return false;
    handed << message.member();
    connection.send(
        message.createReply(QVariant::fromValue(QDBusVariant(QStringLiteral("from the bridge")))));
    return true;
  }

  QStringList handed;
};

std::string Listed(const QStringList& members) { return members.join(u' ').toStdString(); }

// Both ends of a peer-to-peer connection: the bridge's end, named `bridgeEnd`, with the
// stand-in at the bridge's path, and the assistive technology's end, which sends.
class Peers {
 public:
  explicit Peers(const QString& bridgeEnd) : m_bridgeEndName(bridgeEnd) {
    QObject::connect(&m_server, &QDBusServer::newConnection, &m_server,
                     [this](const QDBusConnection& connection) { m_client = connection; });
    m_bridgeEnd = QDBusConnection::connectToPeer(m_server.address(), m_bridgeEndName);
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_client.has_value(); }, 5000));
    EXPECT_TRUE(m_bridgeEnd->registerVirtualObject(QString::fromLatin1(kAtSpiAccessiblePath),
                                                   &bridge, QDBusConnection::SubPath));
  }
  ~Peers() {
    m_bridgeEnd->unregisterObject(QString::fromLatin1(kAtSpiAccessiblePath));
    QDBusConnection::disconnectFromPeer(m_bridgeEndName);
  }
  Peers(const Peers&) = delete;
  Peers& operator=(const Peers&) = delete;

  const QDBusConnection& BridgeEnd() const { return *m_bridgeEnd; }
  QDBusMessage Send(const char* path, const char* interface, const char* member,
                    const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString(), QString::fromLatin1(path),
                                       QString::fromLatin1(interface), QString::fromLatin1(member));
    call.setArguments(arguments);
    return Send(call);
  }
  QDBusMessage Send(const QDBusMessage& call) {
    return m_client->call(call, QDBus::BlockWithGui, 5000);
  }

  StandInBridge bridge;

 private:
  QString m_bridgeEndName;
  QDBusServer m_server;
  std::optional<QDBusConnection> m_bridgeEnd;
  std::optional<QDBusConnection> m_client;
};

TEST(AtSpiGuard, HandsTheBridgeWhatItServesAndAnswersTheRest) {
  Peers peers(QStringLiteral("atspi-guard-test"));
  ASSERT_TRUE(GuardAtSpiBridge(peers.BridgeEnd()));
  struct Case {
    const char* name;
    const char* path;
    const char* interface;
    const char* member;
    QVariantList arguments;
    const char* error;  // nullptr: the bridge answers
  };
  // clang-format off
  const Case cases[] = {
      {"Get",                   kObjectPath, kProperties, "Get",         {kAccessible, "Name"},                            nullptr},
      {"Set",                   kRootPath,   kProperties, "Set",         {kApplication, "Id", QVariant::fromValue(QDBusVariant(7))}, nullptr},
      {"a method",              kObjectPath, kAccessible, "GetChildren", {},                                               nullptr},
      {"GetAll",                kObjectPath, kProperties, "GetAll",      {kAccessible},                                    "org.freedesktop.DBus.Error.NotSupported"},
      {"GetAll of the root",    kRootPath,   kProperties, "GetAll",      {kApplication},                                   "org.freedesktop.DBus.Error.NotSupported"},
      {"Get of one argument",   kObjectPath, kProperties, "Get",         {kAccessible},                                    "org.freedesktop.DBus.Error.InvalidArgs"},
      {"Set without its value", kObjectPath, kProperties, "Set",         {kAccessible, "Name"},                            "org.freedesktop.DBus.Error.InvalidArgs"},
      {"Get of numbers",        kObjectPath, kProperties, "Get",         {1, 2},                                           "org.freedesktop.DBus.Error.InvalidArgs"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peers.bridge.handed.clear();
    const QDBusMessage reply = peers.Send(c.path, c.interface, c.member, c.arguments);
    if (c.error == nullptr) {
      EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
      EXPECT_EQ(Listed(peers.bridge.handed), c.member);
    } else {
      EXPECT_EQ(reply.errorName().toStdString(), c.error);
      EXPECT_EQ(Listed(peers.bridge.handed), "");
    }
  }
}

// Qt's textAtOffset of a line edit never returns for the word or the sentence at the end of the
// text; the guard answers those for it, and hands every other text request on.
TEST(AtSpiGuard, AnswersForTheWordOrSentenceAtTheEndOfAnEdit) {
  Peers peers(QStringLiteral("atspi-guard-test"));
  ASSERT_TRUE(GuardAtSpiBridge(peers.BridgeEnd()));
  QLineEdit edit(QStringLiteral("0.7"));
  QLineEdit empty;
  QPushButton button(QStringLiteral("Calculate"));
  const auto pathOf = [](QWidget* widget) {
    return QString::fromLatin1(kAtSpiAccessiblePath) + u'/' +
           QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
  };
  struct Case {
    const char* name;
    QWidget* widget;
    int offset;
    uint boundary;  // AtspiTextBoundaryType
    int caret;
    bool answered;  // false: the bridge answers
  };
  // clang-format off
  const Case cases[] = {
      {"word start at the end",     &edit,   3,  1, 3, true},
      {"word end at the end",       &edit,   3,  2, 3, true},
      {"sentence start at the end", &edit,   3,  3, 3, true},
      {"sentence end at the end",   &edit,   3,  4, 3, true},
      {"the end as -1",             &edit,   -1, 1, 0, true},
      {"the caret at the end",      &edit,   -2, 1, 3, true},
      {"the caret inside",          &edit,   -2, 1, 1, false},
      {"a word inside",             &edit,   2,  1, 3, false},
      {"past the end",              &edit,   4,  1, 3, false},
      {"a character at the end",    &edit,   3,  0, 3, false},
      {"a line at the end",         &edit,   3,  5, 3, false},
      {"an empty edit",             &empty,  0,  1, 0, false},
      {"no edit",                   &button, 0,  1, 0, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (auto* lineEdit = qobject_cast<QLineEdit*>(c.widget)) lineEdit->setCursorPosition(c.caret);
    peers.bridge.handed.clear();
    QDBusMessage call = QDBusMessage::createMethodCall(QString(), pathOf(c.widget),
                                                       QStringLiteral("org.a11y.atspi.Text"),
                                                       QStringLiteral("GetTextAtOffset"));
    call << c.offset << c.boundary;
    const QDBusMessage reply = peers.Send(call);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (c.answered) {
      EXPECT_EQ(reply.arguments(), (QVariantList{QString(), -1, -1}));
      EXPECT_EQ(Listed(peers.bridge.handed), "");
    } else {
      EXPECT_EQ(Listed(peers.bridge.handed), "GetTextAtOffset");
    }
  }
}

TEST(AtSpiGuard, LeavesTheIntrospectionToTheBridge) {
  Peers peers(QStringLiteral("atspi-guard-test"));
  ASSERT_TRUE(GuardAtSpiBridge(peers.BridgeEnd()));
  const QDBusMessage reply =
      peers.Send(kObjectPath, "org.freedesktop.DBus.Introspectable", "Introspect", {});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_TRUE(reply.arguments().value(0).toString().contains(QString::fromLatin1(kStandInXml)));
}

TEST(AtSpiGuard, StandsOnceAndOnlyInFrontOfABridge) {
  Peers peers(QStringLiteral("atspi-guard-test"));
  const QString path = QString::fromLatin1(kAtSpiAccessiblePath);
  ASSERT_TRUE(GuardAtSpiBridge(peers.BridgeEnd()));
  QObject* guard = peers.BridgeEnd().objectRegisteredAt(path);
  EXPECT_NE(guard, &peers.bridge);
  EXPECT_EQ(guard->parent(), &peers.bridge);
  // A second time finds the guard in place and leaves it.
  EXPECT_TRUE(GuardAtSpiBridge(peers.BridgeEnd()));
  EXPECT_EQ(peers.BridgeEnd().objectRegisteredAt(path), guard);
  peers.bridge.handed.clear();
  peers.Send(kObjectPath, kAccessible, "GetChildren", {});
  EXPECT_EQ(Listed(peers.bridge.handed), "GetChildren");
  // Nothing to guard where no bridge is registered, nor on no connection at all.
  QDBusConnection bridgeEnd = peers.BridgeEnd();
  bridgeEnd.unregisterObject(path);
  EXPECT_FALSE(GuardAtSpiBridge(peers.BridgeEnd()));
  EXPECT_FALSE(GuardAtSpiBridge(QDBusConnection(QStringLiteral("no such connection"))));
}

// Qt's bridge keeps its connection to the accessibility bus under the name "a11y" and registers
// just after it reports accessibility active; the guard goes in then.
TEST(AtSpiGuard, TakesTheBridgesPlaceWhenAccessibilityBecomesActive) {
  InstallAtSpiGuard();
  Peers peers(QStringLiteral("a11y"));
  const QString path = QString::fromLatin1(kAtSpiAccessiblePath);
  ASSERT_EQ(peers.BridgeEnd().objectRegisteredAt(path), &peers.bridge);
  QAccessible::setActive(true);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return peers.BridgeEnd().objectRegisteredAt(path) != &peers.bridge; }, 2000));
  EXPECT_EQ(peers.Send(kRootPath, kProperties, "GetAll", {kAccessible}).errorName(),
            QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
  EXPECT_EQ(Listed(peers.bridge.handed), "");
  QAccessible::setActive(false);
}

}  // namespace
}  // namespace orvanto::test

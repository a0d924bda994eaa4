// The web remote control without a network: requests and their answers
// (logins, sessions, the refused requests), the password's stored form, the
// brake on guessing, the wire forms, and the program's host over the live view.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TestSupport.h"
#include "app/ULive.h"
#include "app/URemoteHost.h"
#include "app/UCommands.h"
#include "app/USystem.h"
#include "content/UService.h"
#include "content/USong.h"
#include "remote/RemoteAuth.h"
#include "remote/RemoteProtocol.h"
#include "remote/RemoteService.h"

using namespace halvyn;

namespace {

// A host with three steps and a record of the commands it ran.
class TFakeHost : public TRemoteHost {
public:
  // Builds a fixed state on every call: two service entries with the first one live, and three
  // steps. Only Step varies, and Text is read from the step at Step, so Step has to stay between 0
  // and 2 or the index runs past the vector.
  TRemoteState State() override {
    TRemoteState state;
    state.Service = {{"Großer Gott", "song"}, {"Bild", "media"}};
    state.Entry = 0;
    state.Title = "Großer Gott";
    state.Steps = {{"Strophe 1", "a"}, {"Strophe 2", "b"}, {"Refrain", "c"}};
    state.Step = Step;
    state.Text = state.Steps[static_cast<size_t>(Step)].Text;
    return state;
  }
  // Refuses Next only when Step is already 2, the last step, and gives the error text that the
  // service is expected to answer with 409. An accepted command is recorded before Step moves and
  // a refused one returns before push_back, so an empty Commands list shows that no command was
  // carried out.
  bool Command(const TRemoteCommand& command, std::string& error) override {
    if (command.Kind == TRemoteCommandKind::Next && Step == 2) {
      error = "Schon am Ende";
      return false;
    }
    Commands.push_back(command);
    if (command.Kind == TRemoteCommandKind::Next)
      ++Step;
    return true;
  }
  // The index of the live step. Tests set it directly, for example to 2 to start at the end.
  int Step = 0;
  // Every accepted command, in the order it came. Refused commands are never added.
  std::vector<TRemoteCommand> Commands;
};

// A quick hash for tests: the iteration count only changes the cost.
const std::string ControlHash = HashRemotePassword("Orgel 7", 1000);
// SetPasswords takes this as the second, read-only password. A login with it gives a session that
// can read the state, but its commands get 403.
const std::string ReadOnlyHash = HashRemotePassword("Bühne", 1000);

// Each test gets a fresh host, auth and service. The auth reads the time from Clock, so tests move
// time by adding to Clock instead of waiting.
class RemoteServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Now is replaced before any login, so session ages and login locks are measured on Clock
    // alone.
    Auth.Now = [this] { return Clock; };
    Auth.SetPasswords(ControlHash, ReadOnlyHash);
  }
  TRemoteRequest Post(const std::string& path, const std::string& body, const std::string& cookie = {}) {
    TRemoteRequest request{"POST", path, {{"Host", "192.168.1.10:8765"}, {"Content-Type", "application/json"}}, body,
                           "192.168.1.20"};
    request.Headers.emplace_back("Origin", "http://192.168.1.10:8765");
    if (!cookie.empty())
      request.Headers.emplace_back("Cookie", "theme=dark; " + cookie);
    return request;
  }
  // Logs in and answers the Cookie header value to send.
  std::string LogIn(const std::string& password = "Orgel 7") {
    // Json builds the body through Qt, so a password such as "Bühne" arrives correctly escaped.
    const TRemoteResponse response = Service.Handle(Post("/api/login", Json({{"password", password.c_str()}})));
    EXPECT_EQ(response.Status, 200) << response.Body;
    // Keeps only the name=value part before the first ';', which drops attributes such as
    // HttpOnly. Returns an empty string when no Set-Cookie header came back.
    for (const auto& [name, value] : response.Headers)
      if (name == "Set-Cookie")
        return value.substr(0, value.find(';'));
    return {};
  }
  // Compact JSON text, as a browser's fetch would send it.
  static std::string Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
  }
  TFakeHost Host;
  TRemoteAuth Auth;
  // Members are built in declaration order, so Host and Auth already exist when the service takes
  // them.
  TRemoteService Service{Host, Auth};
  // Starts well past TClock's epoch. Tests only ever move it forward.
  TRemoteAuth::TClock::time_point Clock{std::chrono::hours(1000)};
};

} // namespace

TEST_F(RemoteServiceTest, LoginSetsAProtectedSessionCookieThatOpensStateAndCommands) {
  const TRemoteResponse login = Service.Handle(Post("/api/login", R"({"password":"Orgel 7"})"));
  ASSERT_EQ(login.Status, 200);
  std::string setCookie;
  for (const auto& [name, value] : login.Headers)
    if (name == "Set-Cookie")
      setCookie = value;
  // rfind with position 0 can only match at the start, so a result of 0 means the header begins
  // with the cookie name.
  EXPECT_EQ(setCookie.rfind("halvyn_session=", 0), 0u);
  EXPECT_NE(setCookie.find("; HttpOnly"), std::string::npos);
  EXPECT_NE(setCookie.find("; SameSite=Strict"), std::string::npos);
  EXPECT_NE(setCookie.find("; Max-Age="), std::string::npos);
  // The cookie must not carry the password in any form that contains its text.
  EXPECT_EQ(setCookie.find("Orgel"), std::string::npos);
  const std::string cookie = setCookie.substr(0, setCookie.find(';'));
  // 40 characters is below what 32 bytes take in base64 (43 without padding) or in hex (64), so
  // either encoding passes.
  EXPECT_GE(cookie.size(), std::string("halvyn_session=").size() + 40) << "a token of 32 random bytes";

  TRemoteRequest get{"GET", "/api/state", {{"Cookie", cookie}}, "", "127.0.0.1"};
  const TRemoteResponse state = Service.Handle(get);
  ASSERT_EQ(state.Status, 200);
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(state.Body)).object();
  EXPECT_EQ(root["service"].toArray().size(), 2);
  EXPECT_EQ(root["service"].toArray()[0].toObject()["name"].toString(), QString("Großer Gott"));
  EXPECT_EQ(root["live"].toObject()["step"].toInt(), 0);
  EXPECT_EQ(root["live"].toObject()["text"].toString(), "a");
  EXPECT_FALSE(root["readOnly"].toBool());

  const TRemoteResponse next = Service.Handle(Post("/api/command", R"({"command":"next"})", cookie));
  EXPECT_EQ(next.Status, 200) << next.Body;
  ASSERT_EQ(Host.Commands.size(), 1u);
  // Step 1 because the fake host's Next moved Step from 0 to 1 before the service built its
  // answer.
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(next.Body)).object()["live"].toObject()["step"].toInt(), 1)
      << "the answer carries the state after the command";

  // Logging out ends the session.
  EXPECT_EQ(Service.Handle(Post("/api/logout", "{}", cookie)).Status, 200);
  // The same GET that gave 200 above now gets 401.
  EXPECT_EQ(Service.Handle(get).Status, 401);
}

TEST_F(RemoteServiceTest, BadRequestsGetTheirAnswerAndChangeNothing) {
  const std::string control = LogIn();
  const std::string readOnly = LogIn("Bühne");
  struct TCase {
    const char* What;
    TRemoteRequest Request;
    int Status;
  };
  auto post = [&](const std::string& body, const std::string& cookie) { return Post("/api/command", body, cookie); };
  auto withHeader = [](TRemoteRequest r, const std::string& name, const std::string& value) {
    for (auto& header : r.Headers)
      if (header.first == name)
        header.second = value;
    return r;
  };
  TRemoteRequest fromOutside = post(R"({"command":"next"})", control);
  fromOutside.Peer = "203.0.113.9";
  TRemoteRequest getCommand = post(R"({"command":"next"})", control);
  getCommand.Method = "GET";
  // Each case changes one thing from a good request. The expected status shows which check catches
  // it: 401 for no valid session, 403 for role, origin or peer, 413 for size, 415 for media type,
  // 400 for the command itself, 405 for method and 404 for path. The huge body is RemoteMaxBody
  // characters plus the JSON around them, so it is just over the limit.
  const std::vector<TCase> cases{
      {"no session", post(R"({"command":"next"})", ""), 401},
      {"unknown session", post(R"({"command":"next"})", "halvyn_session=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
       401},
      {"read-only session", post(R"({"command":"next"})", readOnly), 403},
      {"another origin", withHeader(post(R"({"command":"next"})", control), "Origin", "http://evil.example"), 403},
      {"same host, other scheme", withHeader(post(R"({"command":"next"})", control), "Origin", "https://192.168.1.10:8765"),
       403},
      {"cross-site fetch", [&] {
         TRemoteRequest r = post(R"({"command":"next"})", control);
         r.Headers.emplace_back("Sec-Fetch-Site", "cross-site");
         return r;
       }(), 403},
      {"outside the local network", fromOutside, 403},
      {"huge body", post("{\"command\":\"next\",\"x\":\"" + std::string(RemoteMaxBody, 'x') + "\"}", control), 413},
      {"form instead of JSON", withHeader(post("command=next", control), "Content-Type",
                                          "application/x-www-form-urlencoded"), 415},
      {"broken JSON", post(R"({"command":"next")", control), 400},
      {"JSON array", post(R"(["next"])", control), 400},
      {"empty body", post("", control), 400},
      {"no command", post(R"({"step":1})", control), 400},
      {"command not a text", post(R"({"command":5})", control), 400},
      {"unknown command", post(R"({"command":"shutdown"})", control), 400},
      {"unknown field", post(R"({"command":"next","step":1})", control), 400},
      {"goto without target", post(R"({"command":"goto"})", control), 400},
      {"negative step", post(R"({"command":"goto","step":-1})", control), 400},
      {"fractional entry", post(R"({"command":"goto","entry":1.5})", control), 400},
      {"step as text", post(R"({"command":"goto","step":"2"})", control), 400},
      {"unknown screen mode", post(R"({"command":"screenMode","mode":"party"})", control), 400},
      {"unknown language", post(R"({"command":"language","language":"fr"})", control), 400},
      {"command by GET", getCommand, 405},
      {"unknown API path", Post("/api/shutdown", "{}", control), 404},
  };
  // Besides the status, every refusal must carry a JSON body whose "error" text is not empty.
  for (const TCase& c : cases) {
    const TRemoteResponse response = Service.Handle(c.Request);
    EXPECT_EQ(response.Status, c.Status) << c.What << ": " << response.Body;
    EXPECT_NE(QJsonDocument::fromJson(QByteArray::fromStdString(response.Body)).object()["error"].toString(), "")
        << c.What << ": a reason comes with the refusal";
  }
  // The fake host records each command it accepts, so an empty list means no refused request got
  // through.
  EXPECT_TRUE(Host.Commands.empty()) << "no refused request reached the program";
  EXPECT_EQ(Host.Step, 0);

  // Stepping past the end: the program refuses, the state stays.
  Host.Step = 2;
  const TRemoteResponse past = Service.Handle(post(R"({"command":"next"})", control));
  // The host's refusal comes back as 409, not as 400: the request was valid, but the program could
  // not carry it out.
  EXPECT_EQ(past.Status, 409);
  EXPECT_EQ(Host.Step, 2);
  EXPECT_TRUE(Host.Commands.empty());
}

TEST_F(RemoteServiceTest, ReadOnlySessionSeesTheStateAndFollowsEvents) {
  const std::string readOnly = LogIn("Bühne");
  // A peer in 10.x.x.x with no Origin header: reading the state works for a read-only session from
  // any local network address.
  TRemoteRequest get{"GET", "/api/state", {{"Cookie", readOnly}}, "", "10.0.0.5"};
  const TRemoteResponse state = Service.Handle(get);
  ASSERT_EQ(state.Status, 200);
  EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(state.Body)).object()["readOnly"].toBool());

  // The headers are in the order Cookie, Host, Origin. The lines below change them by index 0 and
  // 2.
  TRemoteRequest handshake{"GET", "/api/events", {{"Cookie", readOnly}, {"Host", "10.0.0.1:8765"},
                                                  {"Origin", "http://10.0.0.1:8765"}}, "", "10.0.0.5"};
  // AuthorizeEvents answers a role instead of a response. None means the event stream is refused.
  EXPECT_EQ(Service.AuthorizeEvents(handshake), TRemoteRole::ReadOnly);
  handshake.Headers[2].second = "http://evil.example";
  EXPECT_EQ(Service.AuthorizeEvents(handshake), TRemoteRole::None) << "another origin";
  handshake.Headers[2].second = "http://10.0.0.1:8765";
  // An empty Cookie value counts as having no session.
  handshake.Headers[0].second = "";
  EXPECT_EQ(Service.AuthorizeEvents(handshake), TRemoteRole::None) << "no session";
}

TEST_F(RemoteServiceTest, FailedLoginsMakeTheAddressWaitLongerEachTime) {
  auto login = [&](const char* password, const std::string& peer = "192.168.1.20") {
    TRemoteRequest request = Post("/api/login", Json({{"password", password}}));
    request.Peer = peer;
    return Service.Handle(request);
  };
  EXPECT_EQ(login("falsch").Status, 401);
  const TRemoteResponse locked = login("Orgel 7");
  EXPECT_EQ(locked.Status, 429) << "even the right password waits out the lock";
  ASSERT_EQ(locked.Headers.size(), 1u);
  EXPECT_EQ(locked.Headers[0], (std::pair<std::string, std::string>("Retry-After", "1")));
  EXPECT_EQ(login("Orgel 7", "192.168.1.21").Status, 200) << "another address is not held up";

  Clock += std::chrono::seconds(1);
  EXPECT_EQ(login("falsch").Status, 401);
  Clock += std::chrono::seconds(1);
  EXPECT_EQ(login("Orgel 7").Status, 429) << "the second failure waits two seconds";
  Clock += std::chrono::seconds(1);
  EXPECT_EQ(login("Orgel 7").Status, 200);
  EXPECT_EQ(login("falsch").Status, 401);
  // One failure right after a success again gives a 1-second wait, so the success reset the count
  // to zero.
  EXPECT_EQ(login("Orgel 7").Headers[0].second, "1") << "a good login cleared the count";

  // A device on IPv6 may take any address of its /64 network: the brake holds all of them.
  EXPECT_EQ(login("falsch", "fd00:1:2:3::1").Status, 401);
  // fd00:1:2:3::1 and fd00:1:2:3:abcd::77 share their first 64 bits, fd00:1:2:3, so the lock from
  // the first holds the second.
  EXPECT_EQ(login("Orgel 7", "fd00:1:2:3:abcd::77").Status, 429);
  EXPECT_EQ(login("Orgel 7", "fd00:1:2:4::1").Status, 200) << "another network";

  // The wait never exceeds a minute.
  for (int i = 0; i < 12; ++i) {
    // The attempts are two minutes apart, longer than any wait, so each one counts as a new
    // failure instead of getting 429. Thirteen failures in a row would outgrow a minute, and the
    // test expects the wait to stop at 60.
    Clock += std::chrono::minutes(2);
    login("falsch");
  }
  EXPECT_EQ(login("Orgel 7").Headers[0].second, "60");
}

// Traced with an idle limit of 10 and a life of 30 minutes. The first session is used at 9 and 18
// minutes, each use renewing the idle time, then fails at 29 after 11 idle minutes. The second,
// logged in at 29, is used at 9, 18 and 27 minutes of its life and fails at 36: only 9 minutes
// idle, but past 30.
TEST_F(RemoteServiceTest, SessionsExpireWhenIdleAndAfterTheirLongestLife) {
  Auth.SessionIdle = std::chrono::minutes(10);
  Auth.SessionMax = std::chrono::minutes(30);
  const std::string cookie = LogIn();
  TRemoteRequest get{"GET", "/api/state", {{"Cookie", cookie}}, "", "127.0.0.1"};
  for (int i = 0; i < 2; ++i) {
    Clock += std::chrono::minutes(9);
    EXPECT_EQ(Service.Handle(get).Status, 200) << "used within the idle time";
  }
  Clock += std::chrono::minutes(11);
  EXPECT_EQ(Service.Handle(get).Status, 401) << "idle too long";

  const std::string second = LogIn();
  get.Headers[0].second = second;
  for (int i = 0; i < 3; ++i) {
    Clock += std::chrono::minutes(9);
    EXPECT_EQ(Service.Handle(get).Status, 200);
  }
  Clock += std::chrono::minutes(9);
  EXPECT_EQ(Service.Handle(get).Status, 401) << "36 minutes after the login";

  // A new password ends every session.
  const std::string third = LogIn();
  get.Headers[0].second = third;
  EXPECT_EQ(Service.Handle(get).Status, 200);
  // The new control hash comes with an empty read-only hash. The session opened with the old
  // control password no longer works.
  Auth.SetPasswords(HashRemotePassword("neu", 1000), "");
  EXPECT_EQ(Service.Handle(get).Status, 401);
}

TEST(RemoteAuthTest, PasswordIsStoredOnlyAsASaltedKey) {
  const std::string a = HashRemotePassword("Orgel 7", 1000);
  const std::string b = HashRemotePassword("Orgel 7", 1000);
  // Two hashes of the same password differ because each one gets its own salt. Both still verify
  // below.
  EXPECT_NE(a, b) << "each hash has its own salt";
  EXPECT_EQ(a.find("Orgel"), std::string::npos);
  // The stored form starts with the scheme and the iteration count, each followed by '$'. The salt
  // and the key follow, also separated by '$'.
  EXPECT_EQ(a.rfind("pbkdf2-sha256$1000$", 0), 0u);
  EXPECT_TRUE(VerifyRemotePassword("Orgel 7", a));
  EXPECT_TRUE(VerifyRemotePassword("Orgel 7", b));
  // A different case, a trailing space, an empty text and a prefix of the password are all
  // refused.
  for (const char* wrong : {"orgel 7", "Orgel 7 ", "", "Orgel"})
    EXPECT_FALSE(VerifyRemotePassword(wrong, a)) << wrong;
  EXPECT_TRUE(VerifyRemotePassword("Bühne ✓", HashRemotePassword("Bühne ✓", 1000)));

  // A damaged stored form never lets anyone in.
  const std::string salt = a.substr(19, a.find('$', 19) - 19);
  const std::string key = a.substr(a.rfind('$') + 1);
  // Each damaged form changes one part of a valid hash: no text at all, a plain password, another
  // scheme, a count of 10 instead of 1000, a count that is not a number, an empty salt, an empty
  // key, an extra field, a shortened key, and "!!" in the key.
  for (const std::string& damaged :
       {std::string(), std::string("Orgel 7"), "pbkdf2-sha1$1000$" + salt + "$" + key,
        "pbkdf2-sha256$10$" + salt + "$" + key, "pbkdf2-sha256$x$" + salt + "$" + key,
        "pbkdf2-sha256$1000$$" + key, "pbkdf2-sha256$1000$" + salt + "$", "pbkdf2-sha256$1000$" + salt + "$" + key + "$",
        "pbkdf2-sha256$1000$" + salt + "$" + key.substr(4), "pbkdf2-sha256$1000$" + salt + "$!!" + key.substr(2)})
    EXPECT_FALSE(VerifyRemotePassword("Orgel 7", damaged)) << damaged;
}

TEST(RemoteProtocolTest, CommandsReadAsTheyAreWritten) {
  struct TCase {
    const char* Body;
    TRemoteCommandKind Kind;
    int Entry, Step;
    const char* Mode;
    const char* Language;
  };
  // -1 stands for "not given" in Entry and Step, and an empty text stands for it in Mode and
  // Language. Spaces and key order do not matter, and goto may carry an entry, a step or both.
  const TCase cases[] = {
      {R"({"command":"next"})", TRemoteCommandKind::Next, -1, -1, "", ""},
      {R"({"command":"previous"})", TRemoteCommandKind::Previous, -1, -1, "", ""},
      {R"({"command":"nextEntry"})", TRemoteCommandKind::NextEntry, -1, -1, "", ""},
      {R"({"command":"previousEntry"})", TRemoteCommandKind::PreviousEntry, -1, -1, "", ""},
      {R"({"command":"goto","entry":3})", TRemoteCommandKind::Goto, 3, -1, "", ""},
      {R"({"command":"goto","step":0})", TRemoteCommandKind::Goto, -1, 0, "", ""},
      {R"({ "step" : 4, "command" : "goto", "entry" : 1 })", TRemoteCommandKind::Goto, 1, 4, "", ""},
      {R"({"command":"screenMode","mode":"black"})", TRemoteCommandKind::ScreenMode, -1, -1, "black", ""},
      {R"({"command":"language","language":"en-de"})", TRemoteCommandKind::Language, -1, -1, "", "en-de"},
  };
  for (const TCase& c : cases) {
    TRemoteCommand command;
    std::string error;
    // ASSERT stops at the first body that does not parse, so the later checks never read a
    // half-filled command.
    ASSERT_TRUE(ParseRemoteCommand(c.Body, command, error)) << c.Body << ": " << error;
    EXPECT_EQ(command.Kind, c.Kind) << c.Body;
    EXPECT_EQ(command.Entry, c.Entry) << c.Body;
    EXPECT_EQ(command.Step, c.Step) << c.Body;
    EXPECT_EQ(command.Mode, c.Mode) << c.Body;
    EXPECT_EQ(command.Language, c.Language) << c.Body;
  }
}

TEST(RemoteProtocolTest, CookiesOriginsAndPeers) {
  struct TCookie {
    const char* Header;
    const char* Value;
  };
  // The cookie name must match whole: "xhalvyn_session" does not count. A space after ';' is
  // optional. A name with no '=' or with an empty value gives an empty value.
  for (const TCookie& c : std::initializer_list<TCookie>{{"halvyn_session=abc", "abc"},
                                                         {"a=1; halvyn_session=abc; b=2", "abc"},
                                                         {"a=1;halvyn_session=abc", "abc"},
                                                         {"xhalvyn_session=abc", ""},
                                                         {"halvyn_session", ""},
                                                         {"", ""},
                                                         {";;;", ""},
                                                         {"halvyn_session=", ""}})
    EXPECT_EQ(RemoteCookieValue(c.Header, RemoteCookieName), c.Value) << c.Header;

  EXPECT_TRUE(RemoteOriginAllowed("", "h:1")) << "a program sends no origin";
  EXPECT_TRUE(RemoteOriginAllowed("http://h:1", "h:1"));
  for (const char* origin : {"http://h:2", "http://h:1.evil", "https://h:1", "null", "http://H:1x"})
    EXPECT_FALSE(RemoteOriginAllowed(origin, "h:1")) << origin;
  EXPECT_FALSE(RemoteOriginAllowed("http://h:1", "")) << "an origin without a host";

  for (const char* local : {"127.0.0.1", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.178.20",
                            "169.254.1.1", "::1", "fe80::1", "fd12:3456::1", "::ffff:192.168.1.2"})
    EXPECT_TRUE(RemoteLocalPeer(local)) << local;
  for (const char* outside : {"8.8.8.8", "172.32.0.1", "192.169.0.1", "2001:db8::1", "::ffff:8.8.8.8", "", "nonsense"})
    EXPECT_FALSE(RemoteLocalPeer(outside)) << outside;
}

TEST(RemoteProtocolTest, StateIsValidUtf8EvenFromLatin1Library) {
  TRemoteState state;
  state.Title = "Lied \xA9 1990";           // an older entry's single Latin-1 byte
  state.Text = "Zeile 1\r\nZeile \"2\"";    // CR LF and a quote
  state.Service = {{"\xFF\xFE", "song"}};    // bytes that are no character at all
  // RemoteStateJson must give text that QJsonDocument accepts. The Latin-1 byte becomes its
  // character, CR LF becomes one LF, the quote stays escaped, and each of the two bytes that form
  // no character still stands for one character of the name.
  const std::string json = RemoteStateJson(state, false);
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  ASSERT_FALSE(root.isEmpty()) << json;
  EXPECT_EQ(root["live"].toObject()["title"].toString(), QString("Lied © 1990"));
  EXPECT_EQ(root["live"].toObject()["text"].toString(), QString("Zeile 1\nZeile \"2\""));
  EXPECT_EQ(root["service"].toArray()[0].toObject()["name"].toString().size(), 2);
}

// The program's host over the real live view and service.
namespace {
// Drives the program's host over a real TSystem, built on a database in a temporary folder, with
// two songs in its service.
class RemoteHostTest : public ::testing::Test {
protected:
  test::TTempDir Dir;
  test::TCapturedMessages Messages;
  TSystem Sys{Dir.File("DB.db")};
  TRef<TSong> First, Second;
  void SetUp() override {
    // System is a variable outside the fixture that the program code reads. It points at this
    // test's Sys until TearDown resets it.
    System = &Sys;
    Sys.Start();
    // First has two slides in its verse labelled 2 and one in the verse labelled 3. The step list
    // below shows these as "Strophe 1" and "Strophe 2".
    First.Set(MakeSong("Erstes", "12", {{2, {"eins a", "eins b"}}, {3, {"zwei"}}}));
    Second.Set(MakeSong("Zweites", "1", {{2, {"nur eins"}}}));
    Sys.Service.As<TService>()->AddItem(First.Get());
    Sys.Service.As<TService>()->AddItem(Second.Get());
  }
  void TearDown() override {
    Selection().Clear(false);
    System = nullptr;
  }
  // Saves the song so it has a database row. The caller's TRef takes the returned pointer.
  TSong* MakeSong(const std::string& name, const std::string& order,
                  const std::vector<std::pair<int, TAoS>>& verses) {
    auto* song = new TSong;
    song->Name = name;
    song->SetOrder(0, order);
    for (const auto& [label, slides] : verses)
      song->SetVerses(label, 0, slides);
    Sys.Database->Save(song);
    return song;
  }
  // error is optional: when the caller passes none, the host's message goes to a local string.
  bool Run(TRemoteCommand command, std::string* error = nullptr) {
    std::string ignored;
    return Host.Command(command, error ? *error : ignored);
  }
  static TRemoteCommand Goto(int entry, int step) {
    TRemoteCommand command;
    command.Kind = TRemoteCommandKind::Goto;
    command.Entry = entry;
    command.Step = step;
    return command;
  }
  static TRemoteCommand Kind(TRemoteCommandKind kind) {
    TRemoteCommand command;
    command.Kind = kind;
    return command;
  }
  TAppRemoteHost Host;
};
} // namespace

TEST_F(RemoteHostTest, StepsEntriesAndStepsOfTheLiveView) {
  int changes = 0, listChanges = 0;
  Host.OnChanged = [&] { ++changes; };
  Host.OnLiveListChanged = [&] { ++listChanges; };
  // Entry is -1 while nothing is live.
  EXPECT_EQ(Host.State().Entry, -1);
  EXPECT_FALSE(Run(Kind(TRemoteCommandKind::Next))) << "nothing live yet";

  // NextEntry starts from nothing and makes the first service entry live.
  ASSERT_TRUE(Run(Kind(TRemoteCommandKind::NextEntry))) << "from nothing to the first entry";
  TRemoteState state = Host.State();
  EXPECT_EQ(state.Entry, 0);
  EXPECT_EQ(state.Title, "Erstes");
  ASSERT_EQ(state.Service.size(), 2u);
  EXPECT_EQ(state.Service[1].Name, "Zweites");
  EXPECT_EQ(state.Service[1].Kind, "song");
  // Showing the first entry changed the live list once.
  EXPECT_EQ(listChanges, 1);

  // The steps as the live step list shows them, and where the live view stands.
  std::vector<std::string> texts;
  for (const TRemoteStep& step : state.Steps)
    texts.push_back(step.Label + ":" + step.Text);
  ASSERT_GE(texts.size(), 3u);
  // The steps are searched for the first slide, since other steps may come before it in the list.
  const auto at = std::find(texts.begin(), texts.end(), "Strophe 1:eins a");
  ASSERT_NE(at, texts.end());
  EXPECT_EQ(*(at + 1), "Strophe 1:eins b");
  EXPECT_EQ(*(at + 2), "Strophe 2:zwei");

  // Walk to the end with "next": past the first entry's end into the second
  // entry, as Page Down does; then one more is refused and changes nothing.
  while (Run(Kind(TRemoteCommandKind::Next)))
    ;
  EXPECT_EQ(Host.State().Entry, 1);
  EXPECT_EQ(Host.State().Title, "Zweites");
  // StateText is a snapshot of the live view, used to show that the refused Next changed nothing.
  const std::string endState = Sys.LiveView->Current()->StateText();
  const int changesBefore = changes;
  std::string error;
  EXPECT_FALSE(Run(Kind(TRemoteCommandKind::Next), &error));
  EXPECT_EQ(error, "Schon am Ende");
  EXPECT_EQ(Sys.LiveView->Current()->StateText(), endState);
  EXPECT_EQ(changes, changesBefore) << "a refused command reports no change";

  // Go to a step: the live view shows exactly that slide, the next one follows.
  const int stepIndex = static_cast<int>(at - texts.begin());
  ASSERT_TRUE(Run(Goto(0, stepIndex)));
  state = Host.State();
  EXPECT_EQ(state.Step, stepIndex);
  EXPECT_EQ(state.Text, "eins a");
  EXPECT_EQ(state.Next, "eins b");
  ASSERT_TRUE(Run(Kind(TRemoteCommandKind::Next)));
  EXPECT_EQ(Host.State().Text, "eins b");
  EXPECT_GT(changes, changesBefore);

  // The next entry, past the last entry, a step that is not there.
  ASSERT_TRUE(Run(Kind(TRemoteCommandKind::NextEntry)));
  EXPECT_EQ(Host.State().Entry, 1);
  EXPECT_EQ(Host.State().Title, "Zweites");
  EXPECT_FALSE(Run(Kind(TRemoteCommandKind::NextEntry)));
  EXPECT_EQ(Host.State().Entry, 1);
  // Step 99 does not exist and entry 7 is past the two entries. Both are refused and the title
  // stays.
  EXPECT_FALSE(Run(Goto(-1, 99)));
  EXPECT_FALSE(Run(Goto(7, -1)));
  EXPECT_EQ(Host.State().Title, "Zweites");
  ASSERT_TRUE(Run(Kind(TRemoteCommandKind::PreviousEntry)));
  EXPECT_EQ(Host.State().Entry, 0);
  EXPECT_FALSE(Run(Kind(TRemoteCommandKind::PreviousEntry))) << "before the first entry";
}

TEST_F(RemoteHostTest, ScreenModesAndLanguageGoThroughTheirConnections) {
  std::string error;
  TRemoteCommand mode = Kind(TRemoteCommandKind::ScreenMode);
  mode.Mode = "normal";
  // Normal is accepted even when the screen is already normal.
  EXPECT_TRUE(Run(mode));
  // The program's own screen modes by default.
  mode.Mode = "black";
  EXPECT_TRUE(Run(mode));
  EXPECT_EQ(Sys.Live->ScreenMode(), smBlack);
  EXPECT_EQ(Host.State().ScreenMode, "black");
  mode.Mode = "normal";
  EXPECT_TRUE(Run(mode));
  EXPECT_EQ(Sys.Live->ScreenMode(), smNone);
  mode.Mode = "black";

  std::string shown = "normal";
  // Once both callbacks are set, the state's ScreenMode is read from the callback's variable.
  Host.GetScreenMode = [&] { return shown; };
  Host.SetScreenMode = [&](const std::string& m, std::string&) {
    shown = m;
    return true;
  };
  EXPECT_TRUE(Run(mode));
  EXPECT_EQ(Host.State().ScreenMode, "black");

  TRemoteCommand language = Kind(TRemoteCommandKind::Language);
  language.Language = "en";
  // Refused because nothing is live yet.
  EXPECT_FALSE(Run(language)) << "no song live";
  // Goto with step -1 names only the entry, which makes the first song live.
  ASSERT_TRUE(Run(Goto(0, -1)));
  EXPECT_EQ(Host.State().Language, "de");
  ASSERT_TRUE(Run(language));
  EXPECT_EQ(Host.State().Language, "en");
  EXPECT_EQ(Host.State().Title, "Erstes");
}

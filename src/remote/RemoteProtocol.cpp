// Reading commands, writing the state, cookies and origins of the remote control.
#include "remote/RemoteProtocol.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cmath>

#include "platform/Utf8.h"

namespace halvyn {

namespace {

// Checks the size before parsing, so a body over RemoteMaxBody is refused without being handed to
// the JSON parser at all.
bool ReadObject(std::string_view body, QJsonObject& object, std::string& error) {
  if (body.size() > RemoteMaxBody) {
    error = "Anfrage zu groß";
    return false;
  }
  QJsonParseError parse{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(body.data(), static_cast<qsizetype>(body.size())), &parse);
  // A JSON array, number or string parses without error but is still refused here, since every
  // request body has to be an object.
  if (parse.error != QJsonParseError::NoError || !document.isObject()) {
    error = "Kein gültiges JSON-Objekt";
    return false;
  }
  object = document.object();
  return true;
}

// An entry or step index: a whole number from 0 to 100000.
bool ReadIndex(const QJsonValue& value, int& index) {
  // A JSON number always arrives as a double, so a string such as "3" is refused even though it
  // holds digits.
  if (!value.isDouble())
    return false;
  const double number = value.toDouble();
  // Written as a negated range test so that NaN fails it as well; 3.0 passes and gives 3, while
  // 2.5 (floor 2), -1 and 100001 are all refused.
  if (!(number >= 0 && number <= 100000) || std::floor(number) != number)
    return false;
  index = static_cast<int>(number);
  return true;
}

// Accepts only an exact, case-sensitive match against the given list, so "Dark" is refused when
// the list holds "dark".
bool ReadChoice(const QJsonValue& value, const std::vector<std::string>& choices, std::string& out) {
  if (!value.isString())
    return false;
  const std::string text = value.toString().toStdString();
  if (std::find(choices.begin(), choices.end(), text) == choices.end())
    return false;
  out = text;
  return true;
}

QString Text(const std::string& bytes) {
  // Library text may hold single Latin-1 bytes; decode as the text kit does.
  std::u32string decoded = DecodeUtf8(bytes);
  QString text = QString::fromUcs4(decoded.data(), static_cast<qsizetype>(decoded.size()));
  // Windows line ends in library text become a single newline before the text goes to the pages.
  text.replace("\r\n", "\n");
  return text;
}

} // namespace

// The caller's command is written only at the very end, so on any failure it keeps whatever it
// held before.
bool ParseRemoteCommand(std::string_view body, TRemoteCommand& command, std::string& error) {
  QJsonObject object;
  if (!ReadObject(body, object, error))
    return false;
  const QJsonValue name = object.value("command");
  if (!name.isString()) {
    error = "Feld \"command\" fehlt";
    return false;
  }
  struct TKindName {
    const char* Name;
    TRemoteCommandKind Kind;
    std::vector<QString> Fields; // the fields besides "command" it takes
  };
  // Each command carries its own list of allowed fields, and the loop below refuses any key
  // outside that list, so {"command":"next","entry":1} fails with the name of the stray field.
  static const std::vector<TKindName> kinds{
      {"next", TRemoteCommandKind::Next, {}},
      {"previous", TRemoteCommandKind::Previous, {}},
      {"nextEntry", TRemoteCommandKind::NextEntry, {}},
      {"previousEntry", TRemoteCommandKind::PreviousEntry, {}},
      {"goto", TRemoteCommandKind::Goto, {"entry", "step"}},
      {"screenMode", TRemoteCommandKind::ScreenMode, {"mode"}},
      {"language", TRemoteCommandKind::Language, {"language"}},
  };
  const QString commandName = name.toString();
  const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                 [&](const TKindName& k) { return commandName == QLatin1String(k.Name); });
  if (kind == kinds.end()) {
    error = "Unbekannter Befehl";
    return false;
  }
  // Runs before any value is read, so an unknown field is reported even when the fields the
  // command needs are missing or malformed.
  for (auto it = object.begin(); it != object.end(); ++it)
    if (it.key() != "command" && std::find(kind->Fields.begin(), kind->Fields.end(), it.key()) == kind->Fields.end()) {
      error = "Unbekanntes Feld \"" + it.key().toStdString() + "\"";
      return false;
    }
  TRemoteCommand result;
  result.Kind = kind->Kind;
  switch (kind->Kind) {
  case TRemoteCommandKind::Goto:
    // One of the two fields is enough; a field that is left out keeps the value TRemoteCommand
    // gives it by default.
    if (!object.contains("entry") && !object.contains("step")) {
      error = "\"goto\" braucht \"entry\" oder \"step\"";
      return false;
    }
    // Either present field must pass ReadIndex, so {"entry":2,"step":-1} is refused as a whole
    // rather than moving only the entry.
    if ((object.contains("entry") && !ReadIndex(object.value("entry"), result.Entry)) ||
        (object.contains("step") && !ReadIndex(object.value("step"), result.Step))) {
      error = "\"entry\" und \"step\" sind ganze Zahlen ab 0";
      return false;
    }
    break;
  case TRemoteCommandKind::ScreenMode:
    // A missing "mode" reads as an undefined value, which fails the string test in ReadChoice, so
    // an absent field and an unlisted value both produce the same error.
    if (!ReadChoice(object.value("mode"), RemoteScreenModes(), result.Mode)) {
      error = "Unbekannter Ausgabemodus";
      return false;
    }
    break;
  case TRemoteCommandKind::Language:
    if (!ReadChoice(object.value("language"), RemoteLanguages(), result.Language)) {
      error = "Unbekannte Sprache";
      return false;
    }
    break;
  default:
    break;
  }
  command = result;
  return true;
}

bool ParseRemoteLogin(std::string_view body, std::string& password) {
  QJsonObject object;
  std::string error;
  // Requiring exactly one key refuses {"password":"x","role":"control"}; the parse error text is
  // thrown away because a login only answers true or false.
  if (!ReadObject(body, object, error) || object.size() != 1 || !object.value("password").isString())
    return false;
  password = object.value("password").toString().toStdString();
  return true;
}

// Every string is passed through Text, so library bytes that are not valid UTF-8 cannot break the
// JSON; readOnly tells the page which role its session holds.
std::string RemoteStateJson(const TRemoteState& state, bool readOnly) {
  QJsonArray service;
  for (const TRemoteEntry& entry : state.Service)
    service.append(QJsonObject{{"name", Text(entry.Name)}, {"kind", Text(entry.Kind)}});
  QJsonArray steps;
  for (const TRemoteStep& step : state.Steps)
    steps.append(QJsonObject{{"label", Text(step.Label)}, {"text", Text(step.Text)}});
  QJsonObject live{{"entry", state.Entry},
                   {"title", Text(state.Title)},
                   {"step", state.Step},
                   {"steps", steps},
                   {"text", Text(state.Text)},
                   {"next", Text(state.Next)},
                   {"language", Text(state.Language)}};
  QJsonObject root{{"service", service},
                   {"live", live},
                   {"screenMode", Text(state.ScreenMode)},
                   {"readOnly", readOnly}};
  return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

std::string RemoteErrorJson(const std::string& message) {
  // The message also goes through Text, so German error text with umlauts comes out as valid UTF-8
  // JSON.
  return QJsonDocument(QJsonObject{{"error", Text(message)}}).toJson(QJsonDocument::Compact).toStdString();
}

// Splits on ';' and strips leading spaces from each pair; for "a=1; b=2 " with name "b" the second
// pair gives "2" once the trailing space is cut. When a name appears twice, the first one wins.
std::string RemoteCookieValue(std::string_view header, std::string_view name) {
  size_t pos = 0;
  // The <= lets a header that ends without a ';' still have its last pair checked; an empty header
  // gives one empty pair and then stops.
  while (pos <= header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string_view::npos)
      end = header.size();
    std::string_view pair = header.substr(pos, end - pos);
    while (!pair.empty() && pair.front() == ' ')
      pair.remove_prefix(1);
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      std::string_view value = pair.substr(equals + 1);
      while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
      return std::string(value);
    }
    pos = end + 1;
  }
  return {};
}

bool RemoteOriginAllowed(std::string_view origin, std::string_view host) {
  if (origin.empty())
    return true;
  if (host.empty())
    return false;
  return origin == "http://" + std::string(host);
}

bool RemoteLocalPeer(const std::string& address) {
  QHostAddress peer;
  // Text that is not an address, such as an empty peer string, is never counted as local.
  if (!peer.setAddress(QString::fromStdString(address)))
    return false;
  bool mapped = false;
  const quint32 v4mapped = peer.toIPv4Address(&mapped);
  // mapped is set for a plain IPv4 address as well as for an IPv4-mapped IPv6 one, so both reach
  // the range test as the same 32-bit number.
  if (mapped || peer.protocol() == QAbstractSocket::IPv4Protocol) {
    const quint32 ip = mapped ? v4mapped : peer.toIPv4Address();
    auto in = [ip](quint32 net, int bits) { return (ip >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x7F000000, 8) ||  // 127.0.0.0/8
           in(0x0A000000, 8) ||  // 10.0.0.0/8
           in(0xAC100000, 12) || // 172.16.0.0/12
           in(0xC0A80000, 16) || // 192.168.0.0/16
           in(0xA9FE0000, 16);   // 169.254.0.0/16
  }
  if (peer.protocol() != QAbstractSocket::IPv6Protocol)
    return false;
  if (peer.isLoopback())
    return true;
  // IPv6 addresses outside loopback and the two ranges below, global ones included, are refused.
  const Q_IPV6ADDR bytes = peer.toIPv6Address();
  return (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) || // fe80::/10
         (bytes[0] & 0xFE) == 0xFC;                           // fc00::/7
}

} // namespace halvyn

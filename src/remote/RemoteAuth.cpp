// Password hashing, sessions and the login brake of the remote control.
#include "remote/RemoteAuth.h"

#include <QByteArray>
#include <QList>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <algorithm>

namespace halvyn {

namespace {

constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;

QByteArray RandomBytes(int count) {
  QByteArray bytes(count, '\0');
  // The system's source (getrandom), never the seeded generator.
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                       reinterpret_cast<quint32*>(bytes.data() + count));
  return bytes;
}

// PBKDF2 with HMAC-SHA256 over the password's bytes as given, yielding KeyBytes (32) bytes of key.
QByteArray Derive(const std::string& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                            QByteArray::fromStdString(password), salt, iterations, KeyBytes);
}

// Compares without an early exit, so the time does not tell how much matched.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
  // Differing lengths fail at once; only contents of equal length go through the loop without an
  // early exit.
  if (a.size() != b.size())
    return false;
  unsigned char difference = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

std::string TokenKey(const std::string& token) {
  return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256).toStdString();
}

} // namespace

std::string HashRemotePassword(const std::string& password, int iterations) {
  const QByteArray salt = RandomBytes(SaltBytes);
  // With 60000 iterations this gives "pbkdf2-sha256$60000$" followed by 24 Base64 characters of
  // salt, "$" and 44 Base64 characters of key.
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + salt.toBase64().toStdString() + "$" +
         Derive(password, salt, iterations).toBase64().toStdString();
}

bool VerifyRemotePassword(const std::string& password, const std::string& stored) {
  // Base64 never contains '$', so a well-formed form splits into exactly four parts, the first
  // naming the scheme.
  const QList<QByteArray> parts = QByteArray::fromStdString(stored).split('$');
  if (parts.size() != 4 || parts[0] != "pbkdf2-sha256")
    return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  // The bounds refuse very low counts and limit how long one check can run.
  if (!ok || iterations < 1000 || iterations > 10000000)
    return false;
  const auto salt = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
  const auto key = QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
  // The salt may have any length of at least 8 bytes. The key must have exactly KeyBytes, the
  // length Derive produces, or it could never compare equal.
  if (!salt || !key || salt.decoded.size() < 8 || key.decoded.size() != KeyBytes)
    return false;
  return SameBytes(Derive(password, salt.decoded, iterations), key.decoded);
}

void TRemoteAuth::SetPasswords(const std::string& controlHash, const std::string& readOnlyHash) {
  FControlHash = controlHash;
  FReadOnlyHash = readOnlyHash;
  // Clearing the sessions ends every login made under the old passwords.
  FSessions.clear();
}

TRemoteAuth::TLoginResult TRemoteAuth::Login(const std::string& password, const std::string& address) {
  // One device on IPv6 can take any address of its /64 network: the brake
  // holds the whole network.
  std::string peer = address;
  QHostAddress host;
  // A text that does not parse stays the key as given, and so does an IPv4-mapped IPv6 address.
  // Any other IPv6 address becomes the hex of its first 8 bytes plus "::/64", so 2001:db8:1:2::5
  // becomes "20010db800010002::/64".
  if (host.setAddress(QString::fromStdString(address)) && host.protocol() == QAbstractSocket::IPv6Protocol) {
    bool mapped = false;
    host.toIPv4Address(&mapped);
    if (!mapped) {
      const Q_IPV6ADDR bytes = host.toIPv6Address();
      QByteArray network;
      for (int i = 0; i < 8; ++i)
        network.append(static_cast<char>(bytes[i]));
      peer = network.toHex().toStdString() + "::/64";
    }
  }
  const auto now = Now();
  Prune(now);
  TLoginResult result;
  // operator[] creates a fresh entry for a new address, with no failures and a lock already in the
  // past.
  TPeer& brake = FPeers[peer];
  if (brake.LockedUntil > now) {
    result.Status = 429;
    // Rounding up reports a remaining 0.2 s as 1 second, never 0.
    result.RetryAfter = static_cast<int>(
        std::chrono::ceil<std::chrono::seconds>(brake.LockedUntil - now).count());
    return result;
  }
  if (!FControlHash.empty() && Verify(password, FControlHash))
    result.Role = TRemoteRole::Control;
  else if (!FReadOnlyHash.empty() && Verify(password, FReadOnlyHash))
    result.Role = TRemoteRole::ReadOnly;
  if (result.Role == TRemoteRole::None) {
    brake.Failures = std::min(brake.Failures + 1, 30);
    // Lock time is 2^(Failures-1) seconds, capped at 60: failures 1 to 7 give 1, 2, 4, 8, 16, 32
    // and then 60 seconds. The cap of 30 on Failures keeps the shift small.
    brake.LockedUntil = now + std::min(std::chrono::seconds(1LL << (brake.Failures - 1)), std::chrono::seconds(60));
    result.Status = 401;
    return result;
  }
  // A good login drops the address's entry, so its next failure starts again at one second.
  FPeers.erase(peer);
  // At the limit, the session used least recently is removed to make room.
  if (FSessions.size() >= MaxSessions) {
    auto oldest = std::min_element(FSessions.begin(), FSessions.end(), [](const auto& a, const auto& b) {
      return a.second.LastUsed < b.second.LastUsed;
    });
    FSessions.erase(oldest);
  }
  result.Status = 200;
  // 32 random bytes in URL-safe Base64 without padding give 43 characters, within the
  // 128-character limit that Session accepts.
  result.Token = RandomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString();
  // The session is stored only under the SHA-256 of the token; Created and LastUsed both start
  // now.
  FSessions[TokenKey(result.Token)] = TSession{result.Role, now, now};
  return result;
}

TRemoteRole TRemoteAuth::Session(const std::string& token) {
  // Empty or overlong tokens are rejected before any hashing.
  if (token.empty() || token.size() > 128)
    return TRemoteRole::None;
  const auto now = Now();
  auto found = FSessions.find(TokenKey(token));
  if (found == FSessions.end())
    return TRemoteRole::None;
  // Either limit ends the session: idle time since the last use, or age since the login. The
  // expired entry is erased on this lookup.
  if (now - found->second.LastUsed > SessionIdle || now - found->second.Created > SessionMax) {
    FSessions.erase(found);
    return TRemoteRole::None;
  }
  found->second.LastUsed = now;
  return found->second.Role;
}

// Erasing by a key that is not present does nothing, so logging out an unknown token is harmless.
void TRemoteAuth::Logout(const std::string& token) { FSessions.erase(TokenKey(token)); }

void TRemoteAuth::Prune(TClock::time_point now) {
  // An address that has waited out its lock long ago starts afresh; this
  // keeps the table small however many addresses try.
  for (auto it = FPeers.begin(); it != FPeers.end();)
    it = now - it->second.LockedUntil > std::chrono::minutes(15) ? FPeers.erase(it) : std::next(it);
  // When more than 4096 addresses are still within 15 minutes of their lock, the whole table is
  // dropped, and every brake with it.
  if (FPeers.size() > 4096)
    FPeers.clear();
}

} // namespace halvyn
